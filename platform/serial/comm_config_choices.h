// What the port configuration dialog offers, and how each choice maps onto
// the DCB members.
#pragma once

#include "serial.h"

#include <vector>

namespace nobrel::platform {

enum class FlowControl { XonXoff, Hardware, None };

struct PortChoices {
    DWORD baudRate = 9600;
    BYTE dataBits = 8;
    BYTE parity = NOPARITY;    // NOPARITY..SPACEPARITY
    BYTE stopBits = ONESTOPBIT; // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    FlowControl flow = FlowControl::None;
};

// 110 .. 921600 bits per second.
const std::vector<DWORD>& StandardBaudRates();

PortChoices ChoicesFromDcb(const DCB& dcb);
// Changes only the members the dialog is about; the rest of the DCB stays.
void ApplyChoices(const PortChoices& choices, DCB& dcb);
// What "Restore Defaults" sets: 9600 bits per second, 8 data bits, no parity, one stop bit, no flow control.
PortChoices DefaultChoices();

} // namespace nobrel::platform
