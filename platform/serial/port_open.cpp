#include "serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

HANDLE Refuse(int fd, DWORD code)
{
    if (fd >= 0)
        ::close(fd);
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

} // namespace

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
        return Refuse(-1, ERROR_INVALID_PARAMETER);
    const std::string path = SerialDevicePath(name);
    // Only a character device can be a terminal; anything else is not even opened.
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0)
        return Refuse(-1, OpenError(errno));
    if (!S_ISCHR(node.st_mode))
        return Refuse(-1, ERROR_INVALID_PARAMETER);
    // Non-blocking: a missing carrier must not hang the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Refuse(-1, OpenError(errno));
    if (!isatty(fd))
        return Refuse(fd, ERROR_INVALID_PARAMETER);
    // TIOCEXCL turns away later opens except root's; the lock turns away root too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return Refuse(fd, ERROR_SHARING_VIOLATION);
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
