// A bare station end of the line for driving phtsim from tests: the slave
// side opened raw with termios, reads bounded by a time-out.
#pragma once

#include "phtsim/frames.h"

#include <chrono>
#include <string>

namespace phtsim_test {

using phtsim::Bytes;
using namespace std::chrono_literals;

class StationSide {
public:
    explicit StationSide(const std::string& path);
    ~StationSide();
    StationSide(const StationSide&) = delete;
    StationSide& operator=(const StationSide&) = delete;

    int Fd() const { return fd_; }
    void Write(const Bytes& bytes) const;
    void Write(std::uint8_t b) const { Write(Bytes{b}); }
    // Up to `count` bytes: fewer only when the line stays quiet past the time-out.
    Bytes Read(std::size_t count, std::chrono::milliseconds timeout = 3s) const;
    // True when not a byte arrives for this long.
    bool QuietFor(std::chrono::milliseconds quiet) const;
    void Close();

private:
    int fd_ = -1;
};

} // namespace phtsim_test
