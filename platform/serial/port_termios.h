// Line settings on the device. Kept apart from the port object so that only
// one file sees the kernel's termios2 (it cannot live beside <termios.h>).
// Each call returns 0 or the errno of the failure.
#pragma once

#include "serial.h"

namespace nobrel::platform {

// FALSE for a DCB that no device can take (data bits, parity, stop bits, speed
// 0, or one character for both XON and XOFF while XON/XOFF is on).
bool DcbIsApplicable(const DCB& dcb);

// Applies the whole DCB; modem lines the device lacks are skipped. Output
// still queued leaves first, at the settings it was sent with, unless it has
// stopped moving (flow control holding it).
int ApplyDcb(int fd, const DCB& dcb);

// The settings in force on the device, as a DCB.
int ReadDcb(int fd, DCB& dcb);

// False for a device that no DCB of this layer has configured since it was
// made or last reset (every one sets CLOCAL; a terminal starts without it).
bool KeepsLayerSettings(int fd);

// Binary mode at open: no echo, no line editing, no byte translation and no
// XON/XOFF (a terminal's default, which would swallow two byte values) unless
// pApplied, the settings this process last gave the device, asks for it; the
// speed, frame and hardware flow control stay as the device had them.
int MakeBinary(int fd, const DCB* pApplied);

// Line-error counters of a UART; ENOTTY or EINVAL where the device keeps none.
struct LineErrorCounts {
    long frame = 0;
    long overrun = 0;
    long parity = 0;
    long brk = 0;
};
int ReadLineErrors(int fd, LineErrorCounts& counts);

} // namespace nobrel::platform
