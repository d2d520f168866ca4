#include "port_applied.h"

#include <map>
#include <mutex>

namespace nobrel::platform {
namespace {

// The members that reading a device's settings fills in.
enum ReportedMember : unsigned {
    kBaudRate = 1u << 0,
    kParityCheck = 1u << 1,
    kCtsFlow = 1u << 2,
    kDtrControl = 1u << 3,
    kOutX = 1u << 4,
    kInX = 1u << 5,
    kRtsControl = 1u << 6,
    kByteSize = 1u << 7,
    kParity = 1u << 8,
    kStopBits = 1u << 9,
    kXonChar = 1u << 10,
    kXoffChar = 1u << 11,
};

unsigned SameReportedMembers(const DCB& a, const DCB& b)
{
    unsigned same = 0;
    const auto mark = [&same](bool equal, ReportedMember member) { same |= equal ? member : 0u; };
    mark(a.BaudRate == b.BaudRate, kBaudRate);
    mark(a.fParity == b.fParity, kParityCheck);
    mark(a.fOutxCtsFlow == b.fOutxCtsFlow, kCtsFlow);
    mark(a.fDtrControl == b.fDtrControl, kDtrControl);
    mark(a.fOutX == b.fOutX, kOutX);
    mark(a.fInX == b.fInX, kInX);
    mark(a.fRtsControl == b.fRtsControl, kRtsControl);
    mark(a.ByteSize == b.ByteSize, kByteSize);
    mark(a.Parity == b.Parity, kParity);
    mark(a.StopBits == b.StopBits, kStopBits);
    mark(a.XonChar == b.XonChar, kXonChar);
    mark(a.XoffChar == b.XoffChar, kXoffChar);
    return same;
}

void TakeMembers(DCB& onto, const DCB& from, unsigned members)
{
    const auto take = [members](ReportedMember member) { return (members & member) != 0; };
    if (take(kBaudRate))
        onto.BaudRate = from.BaudRate;
    if (take(kParityCheck))
        onto.fParity = from.fParity;
    if (take(kCtsFlow))
        onto.fOutxCtsFlow = from.fOutxCtsFlow;
    if (take(kDtrControl))
        onto.fDtrControl = from.fDtrControl;
    if (take(kOutX))
        onto.fOutX = from.fOutX;
    if (take(kInX))
        onto.fInX = from.fInX;
    if (take(kRtsControl))
        onto.fRtsControl = from.fRtsControl;
    if (take(kByteSize))
        onto.ByteSize = from.ByteSize;
    if (take(kParity))
        onto.Parity = from.Parity;
    if (take(kStopBits))
        onto.StopBits = from.StopBits;
    if (take(kXonChar))
        onto.XonChar = from.XonChar;
    if (take(kXoffChar))
        onto.XoffChar = from.XoffChar;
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
    return DeviceId{node.st_rdev, static_cast<long long>(node.st_ctim.tv_sec), node.st_ctim.tv_nsec};
}

void RememberAppliedDcb(const DeviceId& device, const DCB& applied, const DCB* pReported)
{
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
    DCB dcb = it->second.dcb;
    TakeMembers(dcb, reported, it->second.reported);
    return dcb;
}

} // namespace nobrel::platform
