#include "port_termios.h"
#include "termios2_encode.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace nobrel::platform {
namespace {

struct StandardRate {
    DWORD rate;
    tcflag_t code;
};

constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

int GetTermios(int fd, KernelTermios& t)
{
#ifdef TCGETS2
    return ioctl(fd, TCGETS2, &t) == 0 ? 0 : errno;
#else
    return ioctl(fd, TCGETS, &t) == 0 ? 0 : errno;
#endif
}

int SetTermios(int fd, const KernelTermios& t)
{
#ifdef TCSETS2
    return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
#else
    return ioctl(fd, TCSETS, &t) == 0 ? 0 : errno;
#endif
}

// The draining form: the kernel applies the settings once the transmitter
// is empty, UART FIFO included (the driver bounds that last wait itself).
int SetTermiosAfterOutput(int fd, const KernelTermios& t)
{
    for (;;) {
#ifdef TCSETSW2
        if (ioctl(fd, TCSETSW2, &t) == 0)
#else
        if (ioctl(fd, TCSETSW, &t) == 0)
#endif
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// Waits while output is queued in the driver and still moving; false when it
// stopped moving (CTS low, an XOFF from the far end), which would otherwise
// hold the new settings back for good.
bool WaitForOutputToDrain(int fd, DWORD rate)
{
    using Clock = std::chrono::steady_clock;
    // Long enough for a UART FIFO's worth of characters to leave between two
    // looks at the queue, at any speed; short enough not to freeze a caller.
    const auto charTime = std::chrono::microseconds(11'000'000 / std::max<DWORD>(rate, 50));
    const auto stall =
        std::clamp<Clock::duration>(charTime * 128, std::chrono::milliseconds(100), std::chrono::seconds(2));
    int last = -1;
    auto moved = Clock::now();
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        const auto now = Clock::now();
        if (queued != last) {
            last = queued;
            moved = now;
        } else if (now - moved >= stall) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A standard rate goes in as its code so that readers of the old interface
// (tcgetattr, cfgetospeed) see it; any other rate as BOTHER with the number.
void EncodeSpeed(DWORD rate, KernelTermios& t)
{
    tcflag_t code = BOTHER;
    for (const StandardRate& r : kStandardRates)
        if (r.rate == rate)
            code = r.code;
    t.c_cflag &= ~(CBAUD | CIBAUD); // no separate input speed: it follows the output
    t.c_cflag |= code;
    t.c_ispeed = rate;
    t.c_ospeed = rate;
}

DWORD DecodeSpeed(const KernelTermios& t)
{
    const tcflag_t code = t.c_cflag & CBAUD;
    for (const StandardRate& r : kStandardRates)
        if (r.code == code)
            return r.rate;
    return t.c_ospeed;
}

tcflag_t SizeBits(BYTE byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

tcflag_t ParityBits(BYTE parity)
{
    switch (parity) {
    case ODDPARITY:
        return PARENB | PARODD;
    case EVENPARITY:
        return PARENB;
    case MARKPARITY:
        return PARENB | CMSPAR | PARODD;
    case SPACEPARITY:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

BYTE DecodeByteSize(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

BYTE DecodeParity(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return NOPARITY;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    return (cflag & PARODD) ? ODDPARITY : EVENPARITY;
}

// Pseudo-terminals and some adapters have no modem lines; that is no failure.
bool LacksModemLines(int error)
{
    constexpr int kNoIoctlCommand = 515; // ENOIOCTLCMD, leaks out of some drivers
    return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP || error == kNoIoctlCommand;
}

int SetModemLine(int fd, int line, bool on)
{
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return 0;
    return LacksModemLines(errno) ? 0 : errno;
}

// Neither RTS toggling around each transmission nor DTR/DSR handshaking is
// offered by the kernel's generic interface: a toggled RTS idles low, a
// handshaking DTR stays up.
int ApplyModemLines(int fd, const DCB& dcb)
{
    const bool dtr = dcb.fDtrControl != DTR_CONTROL_DISABLE;
    const bool rts = dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
    if (const int error = SetModemLine(fd, TIOCM_DTR, dtr))
        return error;
    return SetModemLine(fd, TIOCM_RTS, rts);
}

void DecodeModemLines(int fd, DCB& dcb)
{
    int lines = TIOCM_DTR | TIOCM_RTS; // what a device without modem lines behaves like
    if (ioctl(fd, TIOCMGET, &lines) != 0)
        lines = TIOCM_DTR | TIOCM_RTS;
    dcb.fDtrControl = (lines & TIOCM_DTR) ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
        dcb.fRtsControl = (lines & TIOCM_RTS) ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
}

} // namespace

bool DcbIsApplicable(const DCB& dcb)
{
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8)
        return false;
    if (dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS)
        return false;
    return !((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar);
}

void EncodeBinary(KernelTermios& t)
{
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

void EncodeDcb(const DCB& dcb, KernelTermios& t)
{
    EncodeBinary(t);
    EncodeSpeed(dcb.BaudRate, t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= SizeBits(dcb.ByteSize) | ParityBits(dcb.Parity);
    if (dcb.StopBits != ONESTOPBIT) // Linux has no 1.5 stop bits; 2 is the nearer frame
        t.c_cflag |= CSTOPB;
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(INPCK | IGNPAR);
    if (dcb.fOutX)
        t.c_iflag |= IXON;
    if (dcb.fInX)
        t.c_iflag |= IXOFF;
    if (dcb.fParity && dcb.Parity != NOPARITY)
        t.c_iflag |= INPCK;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
}

int ApplyDcb(int fd, const DCB& dcb)
{
    KernelTermios t{};
    if (const int error = GetTermios(fd, t))
        return error;
    const bool bDrained = WaitForOutputToDrain(fd, DecodeSpeed(t));
    EncodeDcb(dcb, t);
    if (const int error = bDrained ? SetTermiosAfterOutput(fd, t) : SetTermios(fd, t))
        return error;
    return ApplyModemLines(fd, dcb);
}

int ReadDcb(int fd, DCB& dcb)
{
    KernelTermios t{};
    if (const int error = GetTermios(fd, t))
        return error;
    dcb = DCB{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = DecodeSpeed(t);
    dcb.fBinary = 1;
    dcb.fParity = (t.c_iflag & INPCK) ? 1 : 0;
    dcb.ByteSize = DecodeByteSize(t.c_cflag);
    dcb.Parity = DecodeParity(t.c_cflag);
    dcb.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    if (t.c_cflag & CRTSCTS) {
        dcb.fOutxCtsFlow = 1;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    dcb.fOutX = (t.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
    DecodeModemLines(fd, dcb);
    return 0;
}

bool KeepsLayerSettings(int fd)
{
    KernelTermios t{};
    return GetTermios(fd, t) == 0 && (t.c_cflag & CLOCAL) != 0;
}

int MakeBinary(int fd, const DCB* pApplied)
{
    KernelTermios t{};
    if (const int error = GetTermios(fd, t))
        return error;
    EncodeBinary(t);
    if (pApplied && pApplied->fOutX)
        t.c_iflag |= IXON;
    if (pApplied && pApplied->fInX)
        t.c_iflag |= IXOFF;
    return SetTermios(fd, t);
}

int ReadLineErrors(int fd, LineErrorCounts& counts)
{
    serial_icounter_struct icount{};
    if (ioctl(fd, TIOCGICOUNT, &icount) != 0)
        return errno;
    counts.frame = icount.frame;
    counts.overrun = static_cast<long>(icount.overrun) + icount.buf_overrun;
    counts.parity = icount.parity;
    counts.brk = icount.brk;
    return 0;
}

} // namespace nobrel::platform
