// The line settings this process last applied to each device, kept across
// handles as a driver keeps them across opens: termios has no place for most
// of a DCB (XonLim, ErrorChar, fAbortOnError, ...), and a device may report
// some members otherwise than they were given (a pseudo-terminal claims 8
// data bits without parity whatever it was told).
#pragma once

#include "serial.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>

namespace nobrel::platform {

// A device as its node shows it. The node's change time tells a device made
// again under the same number (a new pseudo-terminal, an adapter plugged in
// again), whose driver keeps nothing of the old one, from the same device.
struct DeviceId {
    dev_t rdev = 0;
    long long changedSec = 0;
    long changedNsec = 0;
    auto operator<=>(const DeviceId&) const = default;
};
DeviceId DeviceIdOf(const struct stat& node);

// Remembers `applied` for the device, with the members that `pReported` (the
// device's settings read back at once; null when they could not be read)
// shows as given.
void RememberAppliedDcb(const DeviceId& device, const DCB& applied, const DCB* pReported);

// Forgets what was applied to the device: it has been reset since.
void ForgetAppliedDcb(const DeviceId& device);

// The DCB this process last applied to the device; false when none.
bool LastAppliedDcb(const DeviceId& device, DCB& dcb);

// The DCB last applied to the device with the members it reported as given
// then taken from `reported`, its settings now; `reported` itself when this
// process has applied nothing to the device.
DCB AppliedDcbOver(const DeviceId& device, const DCB& reported);

} // namespace nobrel::platform
