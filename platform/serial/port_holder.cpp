// Which other process has a device open, from the descriptors under /proc.
#include "serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace nobrel::platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// A process id from a /proc entry name, or 0.
int ProcessId(const char* name)
{
    if (!std::isdigit(static_cast<unsigned char>(*name)))
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    return *end == '\0' && pid > 0 ? static_cast<int>(pid) : 0;
}

// Only descriptors that name something under /dev are looked at any closer:
// a stat of a file on a hung network mount could block.
bool NamesTheDevice(int fdDir, const char* entry, dev_t device)
{
    char target[64];
    const ssize_t n = ::readlinkat(fdDir, entry, target, sizeof target - 1);
    if (n <= 5 || std::strncmp(target, "/dev/", 5) != 0)
        return false;
    struct stat node {};
    return ::fstatat(fdDir, entry, &node, 0) == 0 && S_ISCHR(node.st_mode) && node.st_rdev == device;
}

bool HoldsDevice(int procDir, const char* pidName, dev_t device)
{
    const std::string fdPath = std::string(pidName) + "/fd";
    const int fdDir = ::openat(procDir, fdPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false; // gone meanwhile, or another user's process
    Dir fds(::fdopendir(fdDir));
    if (!fds) {
        ::close(fdDir);
        return false;
    }
    while (const dirent* entry = ::readdir(fds.get()))
        if (entry->d_name[0] != '.' && NamesTheDevice(fdDir, entry->d_name, device))
            return true;
    return false;
}

std::string CommandName(int pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "unknown" : name;
}

} // namespace

std::optional<PortHolder> FindPortHolder(dev_t device)
{
    const int procDir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procDir < 0)
        return std::nullopt;
    Dir proc(::fdopendir(procDir));
    if (!proc) {
        ::close(procDir);
        return std::nullopt;
    }
    const int self = static_cast<int>(::getpid());
    while (const dirent* entry = ::readdir(proc.get())) {
        const int pid = ProcessId(entry->d_name);
        if (pid != 0 && pid != self && HoldsDevice(procDir, entry->d_name, device))
            return PortHolder{pid, CommandName(pid)};
    }
    return std::nullopt;
}

} // namespace nobrel::platform
