/*
 * Provides the pseudo-terminal and the helpers that the port tests share. A test opens the slave's
 * path with open_port, then exchanges bytes between the master and the port, using wait_queued to
 * let them arrive and pattern to recognise them. The pair and the port handle each own one
 * resource and mark it as gone after closing, so closing twice does nothing.
 */
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace serial_test {

PtyPair::PtyPair()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    termios raw{};
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    // On Linux, settings made through the master apply to the slave, so echo and newline
    // translation are off before a port opens it.
    tcsetattr(master_, TCSANOW, &raw);
    slave_path_ = ptsname(master_);
}

PtyPair::~PtyPair()
{
    close_master();
}

void PtyPair::send(const std::vector<std::uint8_t>& bytes) const
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed assertion returns from this function alone; the caller goes on with the rest
        // unsent.
        ASSERT_GT(n, 0) << "write to the master failed";
        sent += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> PtyPair::receive(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::vector<std::uint8_t> bytes;
    // One deadline covers the whole call, so bytes that trickle in do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watched{master_, POLLIN, 0};
        if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0)
            break;
        std::uint8_t chunk[4096];
        // Takes no more than was asked for; any surplus stays for the next receive.
        const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPair::close_master()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

PortHandle::~PortHandle()
{
    close();
}

void PortHandle::close()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

HANDLE open_port(const std::string& name)
{
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

DCB plain_dcb(DWORD baud)
{
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = baud;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

DWORD wait_queued(HANDLE port, DWORD count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    DWORD queued = 0;
    // Queries at least once, even with a time-out of zero. A failed query counts as 0 and is
    // repeated until the deadline.
    do {
        DWORD errors = 0;
        COMSTAT stat{};
        queued = ClearCommError(port, &errors, &stat) ? stat.cbInQue : 0;
    } while (queued < count && std::chrono::steady_clock::now() < deadline);
    return queued;
}

// The period of 251 does not divide common buffer sizes: after a lost block of 4096 bytes the next
// value is 80, not 0.
std::vector<std::uint8_t> pattern(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

} // namespace serial_test
