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

// Chunks due this close together go out as one script with its pauses, up to
// this many bytes; the terminal is given more once less than that waits.
inline constexpr auto kBatch = std::chrono::milliseconds(20);
inline constexpr std::size_t kBatchBytes = 64 * 1024;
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

// The latest a chunk may be due after the start: far inside what the
// steady clock's nanoseconds can count from any start.
inline constexpr double kMaxDueSeconds = 100 * 365.25 * 86400;

inline bool DueFits(std::chrono::microseconds at, double speed)
{
    return speed == 0 || static_cast<double>(at.count()) / 1e6 / speed <= kMaxDueSeconds;
}

inline Clock::time_point Due(Clock::time_point start, const CaptureChunk& chunk, double speed)
{
    if (speed == 0)
        return start;
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double, std::micro>(static_cast<double>(chunk.at.count()) / speed));
}

// Waits until the terminal has less than a batch to write; false when a stop signal came first.
inline bool WaitForRoom(const Terminal& terminal, const sigset_t& stop_signals)
{
    while (terminal.PendingBytes() >= kBatchBytes) {
        const timespec wait{0, 2'000'000};
        if (::sigtimedwait(&stop_signals, nullptr, &wait) >= 0)
            return false;
    }
    return true;
}

} // namespace replay_detail

// What a first reading of a capture found: how much it holds, or what is wrong.
struct CaptureSummary {
    std::size_t chunks = 0;
    std::uint64_t bytes = 0;
    std::string error; // "FILE:LINE: what is wrong": nothing is played
    std::string cut;   // the last line was cut short: the chunks before it are played
};

// Reads the whole capture once, as it will be played at speed: a damaged line,
// or a chunk that would be due later than the player's clock can count, is an error.
inline CaptureSummary CheckCapture(const std::filesystem::path& path, double speed)
{
    CaptureSummary summary;
    CaptureReader reader(path);
    CaptureChunk chunk;
    while (reader.Next(chunk)) {
        if (!replay_detail::DueFits(chunk.at, speed)) {
            summary.error = reader.Where() + "at this --speed the chunk would be due more than a hundred years on";
            return summary;
        }
        ++summary.chunks;
        summary.bytes += chunk.bytes.size();
    }
    summary.error = reader.Error();
    summary.cut = reader.Cut();
    return summary;
}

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

// Plays the capture from now on, read as it goes, each chunk at its time
// divided by speed (0: all at once); returns once the last byte is out, or
// false when a stop signal came or the file turned out damaged (told then).
inline bool PlayCapture(Terminal& terminal, CaptureReader& reader, double speed, const sigset_t& stop_signals)
{
    using namespace replay_detail;
    const Clock::time_point start = Clock::now();
    CaptureChunk next;
    bool more = reader.Next(next);
    while (more) {
        if (!SleepUntil(Due(start, next, speed), stop_signals) || !WaitForRoom(terminal, stop_signals))
            return false;
        const Clock::time_point horizon = Clock::now() + kBatch;
        Script batch;
        Bytes run; // chunks with no pause between them go out as one
        while (more) {
            const CaptureChunk chunk = std::move(next);
            run.insert(run.end(), chunk.bytes.begin(), chunk.bytes.end());
            more = reader.Next(next) && DueFits(next.at, speed);
            if (!more || Due(start, next, speed) > horizon || run.size() >= kBatchBytes)
                break;
            const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(Due(start, next, speed) -
                                                                                     Due(start, chunk, speed));
            if (pause.count() > 0) {
                batch.Send(std::move(run));
                batch.Pause(pause);
                run.clear();
            }
        }
        batch.Send(std::move(run));
        terminal.Play(batch);
    }
    if (!reader.Error().empty()) {
        std::cerr << "phtsim: " << reader.Error() << '\n';
        return false;
    }
    while (!terminal.WaitIdle(kLook)) {
        const timespec now{0, 0};
        if (::sigtimedwait(&stop_signals, nullptr, &now) >= 0)
            return false;
    }
    return true;
}

// The program with --replay, the capture checked: prints the station's path,
// plays the capture once the station has opened the line, then keeps the
// line open until a stop signal.
inline int RunReplay(Terminal& terminal, const std::filesystem::path& path, const CaptureSummary& summary, double speed,
                     const sigset_t& stop_signals)
{
    const OpenWatch watch(terminal.SlavePath());
    std::cout << terminal.SlavePath() << std::endl;
    if (!watch.Wait(stop_signals))
        return 0;
    std::cerr << "phtsim: the station opened the line; replaying " << summary.chunks << " chunks, " << summary.bytes
              << " bytes\n";
    CaptureReader reader(path);
    if (!PlayCapture(terminal, reader, speed, stop_signals))
        return reader.Error().empty() ? 0 : 2;
    std::cerr << "phtsim: replay finished\n";
    while (::sigwaitinfo(&stop_signals, nullptr) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace phtsim::cli
