// A real pseudo-terminal for the port tests: the test drives the master, the
// layer opens the slave by its path.
#pragma once

#include "serial.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace serial_test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slave_path() const { return slave_path_; }
    int master() const { return master_; }

    // Writes all bytes to the master (as if they came down the line).
    void send(const std::vector<std::uint8_t>& bytes) const;
    // What the port sent, read from the master until count bytes or the time-out.
    std::vector<std::uint8_t> receive(std::size_t count, std::chrono::milliseconds timeout) const;
    // The far end goes away: the slave is hung up.
    void close_master();

private:
    int master_ = -1;
    std::string slave_path_;
};

// A port handle that is closed at scope exit.
class PortHandle {
public:
    explicit PortHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~PortHandle();
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle)
    {
        close();
        handle_ = handle;
    }
    void close();

private:
    HANDLE handle_;
};

HANDLE open_port(const std::string& name);
// 8 data bits, no parity, one stop bit, no flow control.
DCB plain_dcb(DWORD baud = 9600);
// Polls ClearCommError until at least count bytes are queued or the time-out; the count seen last.
DWORD wait_queued(HANDLE port, DWORD count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
std::vector<std::uint8_t> pattern(std::size_t count);

} // namespace serial_test
