/*
 * Remembers, per device, the DCB last applied and which of its members the device read back
 * unchanged. RememberAppliedDcb records that set as a bit mask, and AppliedDcbOver later uses it
 * to decide member by member whether the device's present report or the remembered value counts.
 * The map is shared by all callers and is touched only under g_appliedLock.
 */
#include "port_applied.h"

#include <iterator>
#include <map>
#include <mutex>

namespace nobrel::platform {
namespace {

// The members that reading a device's settings fills in, each with its bit
// in the set of members a device reported as given.
struct ReportedMember {
    bool (*same)(const DCB& a, const DCB& b);
    void (*take)(DCB& onto, const DCB& from);
};

// clang-format off
#define REPORTED(member)                                                    \
    {[](const DCB& a, const DCB& b) { return a.member == b.member; },       \
     [](DCB& onto, const DCB& from) { onto.member = from.member; }}
// clang-format on

const ReportedMember kReported[] = {
    REPORTED(BaudRate), REPORTED(fParity),  REPORTED(fOutxCtsFlow), REPORTED(fDtrControl),
    REPORTED(fOutX),    REPORTED(fInX),     REPORTED(fRtsControl),  REPORTED(ByteSize),
    REPORTED(Parity),   REPORTED(StopBits), REPORTED(XonChar),      REPORTED(XoffChar),
};

#undef REPORTED

// Bit i stands for kReported[i]. If 7 data bits with even parity were applied and the device shows
// 8 without parity, bits 1 (fParity), 7 (ByteSize) and 8 (Parity) stay clear; with the rest equal
// the mask is 0xE7D.
unsigned SameReportedMembers(const DCB& a, const DCB& b)
{
    unsigned same = 0;
    for (unsigned i = 0; i < std::size(kReported); ++i)
        same |= kReported[i].same(a, b) ? 1u << i : 0u;
    return same;
}

void TakeMembers(DCB& onto, const DCB& from, unsigned members)
{
    for (unsigned i = 0; i < std::size(kReported); ++i)
        if (members & (1u << i))
            kReported[i].take(onto, from);
}

struct Applied {
    DCB dcb;
    unsigned reported; // the members the device showed as given
};

std::mutex g_appliedLock;
std::map<DeviceId, Applied> g_applied;

} // namespace

DeviceId DeviceIdOf(const struct stat& node)
{
    // st_rdev is the number of the device the node stands for; st_dev would be the file system
    // holding the node.
    return DeviceId{node.st_rdev, static_cast<long long>(node.st_ctim.tv_sec), node.st_ctim.tv_nsec};
}

void RememberAppliedDcb(const DeviceId& device, const DCB& applied, const DCB* pReported)
{
    // Without a read-back no member counts as reported, so AppliedDcbOver will return the
    // remembered DCB whole.
    const unsigned reported = pReported ? SameReportedMembers(applied, *pReported) : 0u;
    std::lock_guard lock(g_appliedLock);
    g_applied[device] = Applied{applied, reported};
}

void ForgetAppliedDcb(const DeviceId& device)
{
    std::lock_guard lock(g_appliedLock);
    g_applied.erase(device);
}

bool LastAppliedDcb(const DeviceId& device, DCB& dcb)
{
    std::lock_guard lock(g_appliedLock);
    const auto it = g_applied.find(device);
    if (it == g_applied.end())
        return false;
    dcb = it->second.dcb;
    return true;
}

DCB AppliedDcbOver(const DeviceId& device, const DCB& reported)
{
    std::lock_guard lock(g_appliedLock);
    const auto it = g_applied.find(device);
    if (it == g_applied.end())
        return reported;
    // Works on a copy, so the remembered DCB stays as applied. If 9600 was read back as given and
    // the device now reports 19200, the result has 19200; a ByteSize of 7 that was read back as 8
    // stays 7.
    DCB dcb = it->second.dcb;
    TakeMembers(dcb, reported, it->second.reported);
    return dcb;
}

} // namespace nobrel::platform
