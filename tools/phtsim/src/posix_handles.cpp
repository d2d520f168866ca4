/*
 * Opens and releases the descriptors and the symlink behind a terminal, turning failed setup calls
 * into exceptions. The constructors close what they opened before an exception leaves them,
 * because the destructor does not run for a half-built object.
 */
#include "posix_handles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace phtsim {
namespace {

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Status flags are added to those already set, while the descriptor flags are replaced by
// close-on-exec.
void AddFlags(int fd, int status_flags)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | status_flags) < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0)
        ThrowErrno("fcntl");
}

} // namespace

PtyMaster::PtyMaster()
{
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ < 0)
        ThrowErrno("posix_openpt");
    try {
        Prepare();
    } catch (...) {
        Close();
        throw;
    }
}

void PtyMaster::Prepare()
{
    if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0)
        ThrowErrno("grantpt/unlockpt");
    // Raw before the station configures its side, so nothing it sends is echoed back.
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        ThrowErrno("tcgetattr");
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        ThrowErrno("tcsetattr");
    AddFlags(fd_, O_NONBLOCK);
    char name[256];
    // ptsname_r returns its error number, which goes into errno because ThrowErrno reads it there.
    if (const int error = ::ptsname_r(fd_, name, sizeof name); error != 0) {
        errno = error;
        ThrowErrno("ptsname_r");
    }
    slave_path_ = name;
}

PtyMaster::~PtyMaster()
{
    Close();
}

// Can be called again after closing: -1 marks the descriptor as gone, so the destructor cannot
// close a number that has since been reused.
void PtyMaster::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

WakePipe::WakePipe()
{
    int fds[2];
    if (::pipe(fds) != 0)
        ThrowErrno("pipe");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    try {
        AddFlags(read_fd_, O_NONBLOCK);
        AddFlags(write_fd_, O_NONBLOCK);
    } catch (...) {
        ::close(read_fd_);
        ::close(write_fd_);
        throw;
    }
}

WakePipe::~WakePipe()
{
    ::close(read_fd_);
    ::close(write_fd_);
}

void WakePipe::Notify() const
{
    const char b = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(write_fd_, &b, 1);
}

// Reads until the non-blocking pipe is empty, so several notifications collapse into one wake-up.
void WakePipe::Drain() const
{
    char sink[64];
    while (::read(read_fd_, sink, sizeof sink) > 0) {
    }
}

ScopedLink::ScopedLink(const std::filesystem::path& link, const std::string& target) : link_(link), target_(target)
{
    // symlink_status does not follow the link, so a dangling one is replaced too. Anything else at
    // that path makes create_symlink throw.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(link_)))
        std::filesystem::remove(link_);
    std::filesystem::create_symlink(target_, link_);
}

ScopedLink::~ScopedLink()
{
    // The error_code forms keep the destructor from throwing. A link that now points elsewhere is
    // left alone.
    std::error_code error;
    if (std::filesystem::read_symlink(link_, error) == target_ && !error)
        std::filesystem::remove(link_, error);
}

} // namespace phtsim
