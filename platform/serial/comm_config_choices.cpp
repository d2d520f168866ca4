/*
 * Translates between a DCB and the few settings the dialog offers. ChoicesFromDcb folds four
 * flow-control members into one choice and ApplyChoices spreads that choice back over them, so a
 * mixed DCB does not survive the round trip unchanged.
 */
#include "comm_config_choices.h"

namespace nobrel::platform {

const std::vector<DWORD>& StandardBaudRates()
{
    static const std::vector<DWORD> rates = {110,   300,   600,    1200,   2400,   4800,   9600,   14400, 19200,
                                             38400, 57600, 115200, 128000, 230400, 256000, 460800, 921600};
    return rates;
}

PortChoices ChoicesFromDcb(const DCB& dcb)
{
    PortChoices c;
    c.baudRate = dcb.BaudRate;
    c.dataBits = dcb.ByteSize;
    c.parity = dcb.Parity;
    c.stopBits = dcb.StopBits;
    // XON/XOFF wins over hardware: a DCB with both fInX and fOutxCtsFlow set reads as XonXoff, and
    // applying that sets fOutX too and clears fOutxCtsFlow.
    if (dcb.fOutX || dcb.fInX)
        c.flow = FlowControl::XonXoff;
    else if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        c.flow = FlowControl::Hardware;
    else
        c.flow = FlowControl::None;
    return c;
}

void ApplyChoices(const PortChoices& c, DCB& dcb)
{
    dcb.BaudRate = c.baudRate;
    dcb.ByteSize = c.dataBits;
    dcb.Parity = c.parity;
    dcb.fParity = c.parity != NOPARITY;
    dcb.StopBits = c.stopBits;
    const bool bHardware = c.flow == FlowControl::Hardware;
    const bool bXonXoff = c.flow == FlowControl::XonXoff;
    dcb.fOutxCtsFlow = bHardware;
    // Any other RTS mode the DCB held is replaced here.
    dcb.fRtsControl = bHardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = bXonXoff;
    dcb.fInX = bXonXoff;
}

PortChoices DefaultChoices()
{
    return PortChoices{};
}

} // namespace nobrel::platform
