// The state a Terminal shares between its callers and its line thread.
#pragma once

#include "image_exchange.h"
#include "output_queue.h"
#include "phtsim/terminal.h"
#include "posix_handles.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace phtsim {

struct Terminal::Impl {
    Impl();
    ~Impl();

    // The line thread: blocks in poll() until the pty, a wake-up or a deadline needs it.
    void Run();
    // Wakes the line thread after a change made under the lock.
    void Poke() const { wake.Notify(); }

    PtyMaster pty; // after construction touched by the line thread only, which also closes it
    WakePipe wake;
    const std::string slave_path;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Guarded by mutex.
    std::optional<ScopedLink> link;
    OutputQueue out;
    ImageExchange exchange;
    Bytes received;
    std::vector<std::uint32_t> received_speeds; // one per received byte
    std::uint64_t written = 0;
    bool line_open = true;
    bool close_requested = false;
    bool stop = false;

private:
    struct PollPlan;
    PollPlan Step(Clock::time_point now);
    void ReadInput(Clock::time_point now);
    bool Absent(Clock::time_point now) const { return absent_until_ && now < *absent_until_; }

    // Line thread only.
    std::optional<Clock::time_point> absent_until_;

public:
    std::thread thread; // last, so it starts after everything it uses
};

} // namespace phtsim
