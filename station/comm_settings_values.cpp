// The line settings in the profile store, value by value.
#include "comm_settings_values.h"

#include <cstring>

namespace {

// One stored value: its name, its default when the port name is stored but
// the value is not, and its first-run value.
struct DcbValue {
    const char* name;
    // GetProfileInt hands this back for a missing key, so a profile lacking only DCBBaudRate reads
    // as 9600, while a first run gets 38400.
    int nDefault;
    int nFirstRun;
    DWORD (*get)(const DCB&);
    void (*set)(DCB&, DWORD);
};

// Expands to a row's last two initialisers, get and set. The cast cuts a stored number to the
// member's width: 65537 put into the 16-bit XonLim becomes 1.
#define DCB_FIELD(member) [](const DCB& d) -> DWORD { return static_cast<DWORD>(d.member); }, \
                          [](DCB& d, DWORD v) { d.member = static_cast<decltype(d.member)>(v); }
// decltype of a bit-field gives its declared type, not its width, so a mask does the cutting and
// must match that width: a stored 5 for fDtrControl becomes 5 & 3 = 1.
#define DCB_BITS(member, mask) [](const DCB& d) -> DWORD { return d.member; }, \
                               [](DCB& d, DWORD v) { d.member = v & (mask); }
// Characters are stored sign-extended: 0x80..0xFF as -128..-1.
#define DCB_CHAR(member) [](const DCB& d) -> DWORD { return static_cast<DWORD>(static_cast<int>(static_cast<signed char>(d.member))); }, \
                         [](DCB& d, DWORD v) { d.member = static_cast<char>(v & 0xFF); }

// The three functions below all walk this table. The names are the profile keys: after renaming
// one, a value stored under the old name is no longer found and the default is taken.
const DcbValue kValues[] = {
    {"DCBLength", 28, 28, DCB_FIELD(DCBlength)},
    {"DCBBaudRate", 9600, 38400, DCB_FIELD(BaudRate)},
    {"fBinary", 1, 1, DCB_BITS(fBinary, 1)},
    {"fParity", 1, 0, DCB_BITS(fParity, 1)},
    {"fOutxCtsFlow", 1, 1, DCB_BITS(fOutxCtsFlow, 1)},
    {"fOutxDsrFlow", 1, 0, DCB_BITS(fOutxDsrFlow, 1)},
    {"fDtrControl", 1, 1, DCB_BITS(fDtrControl, 3)},
    {"fDsrSensitivity", 1, 0, DCB_BITS(fDsrSensitivity, 1)},
    {"fTXContinueOnXoff", 1, 0, DCB_BITS(fTXContinueOnXoff, 1)},
    {"fOutX", 1, 0, DCB_BITS(fOutX, 1)},
    {"fInX", 1, 0, DCB_BITS(fInX, 1)},
    {"fErrorChar", 1, 0, DCB_BITS(fErrorChar, 1)},
    {"fNull", 0, 0, DCB_BITS(fNull, 1)},
    {"fRtsControl", 2, 2, DCB_BITS(fRtsControl, 3)},
    {"fAbortOnError", 1, 0, DCB_BITS(fAbortOnError, 1)},
    {"XonLim", 1, 65535, DCB_FIELD(XonLim)},
    {"XoffLim", 1, 65535, DCB_FIELD(XoffLim)},
    {"ByteSize", 8, 8, DCB_FIELD(ByteSize)},
    {"Parity", 0, 0, DCB_FIELD(Parity)},
    {"StopBits", 0, 0, DCB_FIELD(StopBits)},
    {"XonChar", 12, 17, DCB_CHAR(XonChar)},
    {"XoffChar", 13, 19, DCB_CHAR(XoffChar)},
    {"ErrorChar", 32, 0, DCB_CHAR(ErrorChar)},
    {"EofChar", 10, 0, DCB_CHAR(EofChar)},
    {"EvtChar", 0, 0, DCB_CHAR(EvtChar)},
};

#undef DCB_FIELD
#undef DCB_BITS
#undef DCB_CHAR

} // namespace

void ReadDcbValues(CProfileStore& store, DCB& dcb)
{
    // Cleared before the loop, since each setter touches only its own member.
    std::memset(&dcb, 0, sizeof dcb);
    for (const DcbValue& value : kValues)
        value.set(dcb, store.GetProfileInt(kCommSection, value.name, value.nDefault));
}

void WriteDcbValues(CProfileStore& store, const DCB& dcb)
{
    // A character 0xFF goes out as -1, and its setter's & 0xFF restores 0xFF on the next read.
    for (const DcbValue& value : kValues)
        store.WriteProfileInt(kCommSection, value.name, static_cast<int>(value.get(dcb)));
}

void FirstRunDcb(DCB& dcb)
{
    std::memset(&dcb, 0, sizeof dcb);
    for (const DcbValue& value : kValues)
        value.set(dcb, static_cast<DWORD>(value.nFirstRun));
}
