#include "serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace nobrel::platform {
namespace {

DWORD OpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO: // a serial port slot with no UART behind it
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EBUSY: // TIOCEXCL of another open
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Why the last open on this thread failed, for PortOpenFailure.
thread_local std::string t_strFailure;

HANDLE Refuse(int fd, DWORD code, std::string why)
{
    if (fd >= 0)
        ::close(fd);
    t_strFailure = std::move(why);
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

bool ProcessHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    const int got = groups.empty() ? 0 : ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

bool UserListedInGroup(const group& g)
{
    const passwd* user = ::getpwuid(::geteuid());
    for (char** member = g.gr_mem; user && member && *member; ++member)
        if (std::strcmp(*member, user->pw_name) == 0)
            return true;
    return false;
}

// The group that may open the device is named, since joining it is the cure.
std::string PermissionText(const struct stat* node)
{
    const group* g = node ? ::getgrgid(node->st_gid) : nullptr;
    if (!g || node->st_gid == 0 || ProcessHasGroup(node->st_gid))
        return "permission denied";
    const std::string name = g->gr_name;
    if (UserListedInGroup(*g))
        return "permission denied (the " + name + " group takes effect at your next login)";
    return "permission denied (add your user to the " + name + " group)";
}

std::string HeldBy(const PortHolder& holder)
{
    return "held by process " + std::to_string(holder.pid) + " (" + holder.name + ")";
}

// Another process of this user, or any as root; others' descriptors are not to be seen.
std::string HolderText(dev_t device)
{
    const std::optional<PortHolder> holder = FindPortHolder(device);
    return holder ? HeldBy(*holder) : "held by another program";
}

bool HeldExclusively(int fd)
{
    int exclusive = 0;
    return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

HANDLE RefuseOpen(int error, const struct stat* node)
{
    const DWORD code = OpenError(error);
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return Refuse(-1, code, "no such device");
    case ERROR_ACCESS_DENIED:
        return Refuse(-1, code, PermissionText(node));
    case ERROR_SHARING_VIOLATION:
        return Refuse(-1, code, node ? HolderText(node->st_rdev) : "busy");
    default:
        return Refuse(-1, code, std::strerror(error));
    }
}

} // namespace

std::string PortOpenFailure()
{
    return t_strFailure;
}

std::string PortErrorText(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return "no such device";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_INVALID_HANDLE:
        return "not open";
    case ERROR_NOT_READY:
        return "the device has gone (unplugged, or its far end closed)";
    case ERROR_SHARING_VIOLATION:
        return "held by another program";
    case ERROR_INVALID_PARAMETER:
        return "refused as invalid";
    case ERROR_OPERATION_ABORTED:
        return "abandoned";
    default:
        return "device failure (error " + std::to_string(code) + ")";
    }
}

bool MeansDeviceGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

DWORD PortError(int error)
{
    if (MeansDeviceGone(error))
        return ERROR_NOT_READY;
    if (error == EACCES || error == EPERM)
        return ERROR_ACCESS_DENIED;
    if (error == EINVAL)
        return ERROR_INVALID_PARAMETER;
    return ERROR_IO_DEVICE;
}

HANDLE OpenSerialPort(LPCSTR name)
{
    if (!name)
        return Refuse(-1, ERROR_INVALID_PARAMETER, "no port name");
    const std::string path = SerialDevicePath(name);
    // Only a character device can be a terminal; anything else is not even opened.
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0)
        return RefuseOpen(errno, nullptr);
    if (!S_ISCHR(node.st_mode))
        return Refuse(-1, ERROR_INVALID_PARAMETER, "not a serial device");
    // Non-blocking: a missing carrier must not hang the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return RefuseOpen(errno, &node);
    if (!isatty(fd))
        return Refuse(fd, ERROR_INVALID_PARAMETER, "not a serial device");
    // TIOCEXCL turns away later opens except root's; the lock turns away root too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return Refuse(fd, ERROR_SHARING_VIOLATION, HolderText(node.st_rdev));
    // A device in exclusive mode already was opened by root past another
    // program's hold, or was left so by one that has gone: the descriptors
    // under /proc tell which. Only then are they looked through.
    if (HeldExclusively(fd)) {
        if (const std::optional<PortHolder> holder = FindPortHolder(node.st_rdev))
            return Refuse(fd, ERROR_SHARING_VIOLATION, HeldBy(*holder));
    }
    ioctl(fd, TIOCEXCL);
    // The device opened, whatever the name led through.
    struct stat opened {};
    const DeviceId device = DeviceIdOf(::fstat(fd, &opened) == 0 ? opened : node);
    // XON/XOFF as this process last set it on the device: a driver keeps it
    // across opens, unless the device has been made again or reset since.
    if (!KeepsLayerSettings(fd))
        ForgetAppliedDcb(device);
    DCB applied{};
    MakeBinary(fd, LastAppliedDcb(device, applied) ? &applied : nullptr);
    t_strFailure.clear();
    return RegisterHandle(std::make_shared<SerialPort>(fd, device));
}

SerialPort::SerialPort(int fd, const DeviceId& device) : m_fd(fd), m_device(device)
{
    m_lineErrorsKept = ReadLineErrors(m_fd, m_lineErrors) == 0;
}

SerialPort::~SerialPort()
{
    // Exclusive mode outlives our descriptor on a pseudo-terminal whose master stays open.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
}

} // namespace nobrel::platform
