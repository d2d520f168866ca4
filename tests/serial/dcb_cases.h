// Line settings and what each must become on the device, shared by the device
// test and the encoding test.
#pragma once

#include "pty_pair.h"

#include <ostream>
#include <vector>

namespace serial_test {

// What a case expects on the device, beyond its speed and data bits.
enum Expect : unsigned {
    kNone = 0,
    kParenb = 1u << 0,
    kParodd = 1u << 1,
    kCmspar = 1u << 2,
    kCstopb = 1u << 3,
    kCrtscts = 1u << 4,
    kIxon = 1u << 5,
    kIxoff = 1u << 6,
};

// The table in dcb_cases() fills these fields by position, so a field added anywhere but the end
// shifts the values of the rows.
struct DcbCase {
    const char* name;
    DCB dcb;
    bool standard_rate; // named by a B constant; otherwise BOTHER with the number
    unsigned data_bits;
    unsigned expect; // Expect flags

    // Meant for one flag at a time: with several bits set it is true as soon as one of them
    // matches.
    bool has(Expect flag) const { return (expect & flag) != 0; }
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
inline std::ostream& operator<<(std::ostream& os, const DcbCase& c)
{
    return os << c.name;
}

// Fields not set here keep what plain_dcb gives them.
inline DCB make_dcb(DWORD baud, BYTE size, BYTE parity, BYTE stop)
{
    DCB dcb = plain_dcb(baud);
    dcb.ByteSize = size;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    return dcb;
}

// The DCB comes in by value, so the shared n81 record stays as it was for the later rows.
inline DCB with_flow(DCB dcb, bool cts, DWORD rts, bool out_x, bool in_x, char xon = 0x11, char xoff = 0x13)
{
    dcb.fOutxCtsFlow = cts;
    dcb.fRtsControl = rts;
    dcb.fOutX = out_x;
    dcb.fInX = in_x;
    dcb.XonChar = xon;
    dcb.XoffChar = xoff;
    return dcb;
}

inline std::vector<DcbCase> dcb_cases()
{
    const DCB n81 = make_dcb(9600, 8, NOPARITY, ONESTOPBIT);
    // CTS and RTS handshake are both on here, yet one flag is expected, because Linux has a single
    // CRTSCTS bit for the two directions.
    const DCB first_run =
        with_flow(make_dcb(38400, 8, NOPARITY, ONESTOPBIT), true, RTS_CONTROL_HANDSHAKE, false, false);
    // Mark and space parity differ by kParodd alone. 31250 has no B constant and must travel as a
    // number, while 4000000 has one, so speed does not decide standard_rate.
    return {
        {"plain_9600_8N1", n81, true, 8, kNone},
        {"even_19200_7E1", make_dcb(19200, 7, EVENPARITY, ONESTOPBIT), true, 7, kParenb},
        {"odd_two_stop_38400_7O2", make_dcb(38400, 7, ODDPARITY, TWOSTOPBITS), true, 7, kParenb | kParodd | kCstopb},
        {"mark_57600_8M1", make_dcb(57600, 8, MARKPARITY, ONESTOPBIT), true, 8, kParenb | kParodd | kCmspar},
        {"space_115200_6S1", make_dcb(115200, 6, SPACEPARITY, ONESTOPBIT), true, 6, kParenb | kCmspar},
        {"one_and_half_stop_is_two_1200_5N15", make_dcb(1200, 5, NOPARITY, ONE5STOPBITS), true, 5, kCstopb},
        {"cts_output_flow", with_flow(n81, true, RTS_CONTROL_ENABLE, false, false), true, 8, kCrtscts},
        {"rts_handshake", with_flow(n81, false, RTS_CONTROL_HANDSHAKE, false, false), true, 8, kCrtscts},
        {"xon_xoff_output", with_flow(n81, false, RTS_CONTROL_ENABLE, true, false), true, 8, kIxon},
        {"xon_xoff_input_own_chars", with_flow(n81, false, RTS_CONTROL_DISABLE, false, true, 0x01, 0x02), true, 8,
         kIxoff},
        {"station_first_run_38400", first_run, true, 8, kCrtscts},
        {"odd_rate_31250", make_dcb(31250, 8, NOPARITY, ONESTOPBIT), false, 8, kNone},
        {"fast_rate_4000000", make_dcb(4000000, 8, NOPARITY, ONESTOPBIT), true, 8, kNone},
    };
}

} // namespace serial_test
