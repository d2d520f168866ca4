/*
 * Gives tests complete writes and time-limited reads on a non-blocking descriptor, with poll doing
 * the waiting. An instance owns fd_ from its constructor until Close or destruction.
 */
#include "station_side.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace phtsim_test {

StationSide::StationSide(const std::string& path)
{
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "open " + path);
    // Raw mode turns off echo, line editing and newline translation, which would alter binary
    // frames.
    termios settings{};
    ::tcgetattr(fd_, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B57600);
    ::tcsetattr(fd_, TCSANOW, &settings);
}

StationSide::~StationSide()
{
    Close();
}

void StationSide::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second Close, such as the destructor's, do nothing.
    fd_ = -1;
}

void StationSide::Write(const Bytes& bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The output buffer is full: wait up to 100 ms for room, then try again.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            throw std::system_error(errno, std::generic_category(), "write");
        }
    }
}

Bytes StationSide::Read(std::size_t count, std::chrono::milliseconds timeout) const
{
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // The added millisecond makes up for the cast rounding down.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            break;
        std::uint8_t chunk[4096];
        // Bytes beyond count stay on the line for the next Read.
        const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, count - got.size()));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0)
            got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

bool StationSide::QuietFor(std::chrono::milliseconds quiet) const
{
    pollfd p{fd_, POLLIN, 0};
    // Waiting bytes stay unread, and a hang-up also counts as not quiet.
    return ::poll(&p, 1, static_cast<int>(quiet.count())) == 0;
}

} // namespace phtsim_test
