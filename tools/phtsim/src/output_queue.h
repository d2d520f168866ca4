// What is waiting to go out on the line, written without ever blocking.
#pragma once

#include "phtsim/frames.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

namespace phtsim {

using Clock = std::chrono::steady_clock;

// Waits asked for are held to a day, so no time point can overflow.
inline Clock::duration BoundedDelay(std::chrono::milliseconds wait)
{
    return std::clamp<std::chrono::milliseconds>(wait, std::chrono::milliseconds::zero(), std::chrono::hours(24));
}

class OutputQueue {
public:
    // A paced run leaves at the line rate, each byte once its ten bits would
    // have been on the wire; others go as fast as the pty takes them.
    void Push(Bytes bytes, bool paced = false);
    void PushPause(std::chrono::milliseconds quiet);
    void Clear();

    bool Idle() const { return items_.empty(); }
    std::size_t PendingBytes() const { return pending_; }

    struct Pumped {
        std::size_t written = 0;
        bool blocked = false;                 // the pty is full: wait until it is writable
        bool failed = false;                  // a write error other than a full pty
        std::optional<Clock::time_point> due; // a pause or paced run needs time
    };
    // Writes whatever is due now to the non-blocking fd.
    Pumped Pump(int fd, Clock::time_point now);

private:
    struct Item {
        Bytes bytes;
        std::size_t done = 0;
        Clock::duration pause{};
        bool paced = false;
        std::optional<Clock::time_point> start;
    };
    // How many bytes of a paced item may be out by now; sets due when fewer than a chunk.
    std::size_t PacedAllowance(const Item& item, Clock::time_point now, Pumped& result) const;

    std::deque<Item> items_;
    std::size_t pending_ = 0;
};

} // namespace phtsim
