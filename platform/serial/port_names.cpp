#include "serial.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace nobrel::platform {
namespace {

namespace fs = std::filesystem;

bool IsComName(const std::string& name)
{
    return name.size() == 4 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(name[2])) == 'M' && name[3] >= '1' && name[3] <= '9';
}

bool IsNumberedDevice(const std::string& name, const std::string& prefix)
{
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A 16550-style port with no chip behind it opens (or fails with EIO) and
// reports the type "unknown"; one another program holds exclusively is there.
bool SerialChipAnswers(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    serial_struct info{};
    const bool bAnswers = ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    ::close(fd);
    return bAnswers;
}

// Iterates without exceptions: a folder that is missing or unreadable lists nothing.
template <class Visit> void ForEachEntry(const fs::path& folder, Visit visit)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        visit(it->path());
}

} // namespace

// Win32 takes COM names in any case; so do we.
std::string SerialDevicePath(const std::string& name)
{
    if (IsComName(name))
        return "/dev/ttyS" + std::string(1, static_cast<char>(name[3] - 1));
    return name;
}

std::vector<std::string> EnumerateSerialPorts()
{
    std::vector<std::string> ports;
    ForEachEntry("/dev", [&](const fs::path& path) {
        const std::string name = path.filename().string();
        if (IsNumberedDevice(name, "ttyUSB") || IsNumberedDevice(name, "ttyACM") ||
            (IsNumberedDevice(name, "ttyS") && SerialChipAnswers(path)))
            ports.push_back(path.string());
    });
    // The by-id links keep their names across re-plugging; offer the link itself.
    ForEachEntry("/dev/serial/by-id", [&](const fs::path& path) {
        std::error_code error;
        if (fs::exists(path, error))
            ports.push_back(path.string());
    });
    std::sort(ports.begin(), ports.end());
    return ports;
}

} // namespace nobrel::platform
