// phtsim --replay: a capture of the station's line played back to it, each
// chunk at its recorded time (or sooner, by --speed), so a pass can be
// decoded again. The clock starts when the station opens the line, as the
// capture's did at its first byte. Kept in a header of the program's own,
// beside the one file that uses it.
#pragma once

#include "capture_file.h"
#include "phtsim/script.h"
#include "phtsim/terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <poll.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace phtsim::cli {

namespace replay_detail {

using Clock = std::chrono::steady_clock;

// Chunks due this close together go out as one script with its pauses.
inline constexpr auto kBatch = std::chrono::milliseconds(20);
// How often a wait looks for a stop signal.
inline constexpr auto kLook = std::chrono::milliseconds(100);

// Waits until the deadline; false when a stop signal came first.
inline bool SleepUntil(Clock::time_point deadline, const sigset_t& stop_signals)
{
    for (;;) {
        const auto wait = std::clamp<Clock::duration>(deadline - Clock::now(), Clock::duration::zero(), kLook);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<std::time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        if (::sigtimedwait(&stop_signals, nullptr, &timeout) >= 0)
            return false;
        if (Clock::now() >= deadline)
            return true;
    }
}

inline Clock::time_point Due(Clock::time_point start, const CaptureChunk& chunk, double speed)
{
    if (speed == 0)
        return start;
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double, std::micro>(static_cast<double>(chunk.at.count()) / speed));
}

} // namespace replay_detail

// Sees the station open the pty's station side: an inotify watch, set before
// the path is printed so that no open can be missed.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
            const int error = errno;
            if (fd_ >= 0)
                ::close(fd_);
            throw std::system_error(error, std::generic_category(), "inotify on " + path);
        }
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // True once the station has opened the line; false when a stop signal came first.
    bool Wait(const sigset_t& stop_signals) const
    {
        for (;;) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(replay_detail::kLook.count())) > 0)
                return true;
            const timespec now{0, 0};
            if (::sigtimedwait(&stop_signals, nullptr, &now) >= 0)
                return false;
        }
    }

private:
    int fd_;
};

// Plays the chunks from now on, each at its time divided by speed (0: all at
// once); returns once the last byte is out, or false when a stop signal came.
inline bool PlayCapture(Terminal& terminal, const std::vector<CaptureChunk>& chunks, double speed,
                        const sigset_t& stop_signals)
{
    using namespace replay_detail;
    const Clock::time_point start = Clock::now();
    for (std::size_t next = 0; next < chunks.size();) {
        if (!SleepUntil(Due(start, chunks[next], speed), stop_signals))
            return false;
        const Clock::time_point horizon = Clock::now() + kBatch;
        Script batch;
        for (; next < chunks.size() && Due(start, chunks[next], speed) <= horizon; ++next) {
            batch.Send(chunks[next].bytes);
            if (next + 1 < chunks.size() && Due(start, chunks[next + 1], speed) <= horizon)
                batch.Pause(std::chrono::duration_cast<std::chrono::milliseconds>(Due(start, chunks[next + 1], speed) -
                                                                                  Due(start, chunks[next], speed)));
        }
        terminal.Play(batch);
    }
    while (!terminal.WaitIdle(kLook)) {
        const timespec now{0, 0};
        if (::sigtimedwait(&stop_signals, nullptr, &now) >= 0)
            return false;
    }
    return true;
}

// The program with --replay, the capture read: prints the station's path,
// plays the capture once the station has opened the line, then keeps the line
// open until a stop signal.
inline int RunReplay(Terminal& terminal, const Capture& capture, double speed, const sigset_t& stop_signals)
{
    std::size_t bytes = 0;
    for (const CaptureChunk& chunk : capture.chunks)
        bytes += chunk.bytes.size();
    const OpenWatch watch(terminal.SlavePath());
    std::cout << terminal.SlavePath() << std::endl;
    if (!watch.Wait(stop_signals))
        return 0;
    std::cerr << "phtsim: the station opened the line; replaying " << capture.chunks.size() << " chunks, " << bytes
              << " bytes\n";
    if (!PlayCapture(terminal, capture.chunks, speed, stop_signals))
        return 0;
    std::cerr << "phtsim: replay finished\n";
    while (::sigwaitinfo(&stop_signals, nullptr) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace phtsim::cli
