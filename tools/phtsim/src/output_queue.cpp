/*
 * Holds byte runs and pauses in order and writes them to a descriptor as far as time and the
 * descriptor allow. Pump works on the front item only, so a pause or a paced run holds back what
 * follows it. When it stops early, its result says whether to wait for room, for a time point, or
 * after an error. Unsent bytes stay queued for the next call.
 */
#include "output_queue.h"

#include "phtsim/exchange_options.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace phtsim {
namespace {

// Paced bytes leave in small bunches so the thread wakes every few ms, not per byte.
constexpr std::size_t kPacedChunk = 16;

Clock::duration LineTime(std::size_t bytes)
{
    return std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 1'000'000 / kLineBytesPerSecond);
}

} // namespace

void OutputQueue::Push(Bytes bytes, bool paced)
{
    // An item without bytes means a pause to Pump, so an empty run must not get in.
    if (bytes.empty())
        return;
    pending_ += bytes.size();
    items_.push_back(Item{std::move(bytes), 0, {}, paced, {}});
}

void OutputQueue::PushPause(std::chrono::milliseconds quiet)
{
    if (quiet.count() > 0)
        items_.push_back(Item{{}, 0, BoundedDelay(quiet), false, {}});
}

void OutputQueue::Clear()
{
    items_.clear();
    pending_ = 0;
}

// At 1000 bytes a second, a run of 40 with 16 done may not go on at 30 ms: 14 bytes are allowed, a
// chunk is 16, so due becomes start + 32 ms. The last 8 bytes form their own smaller chunk, due at
// 40 ms.
std::size_t OutputQueue::PacedAllowance(const Item& item, Clock::time_point now, Pumped& result) const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - *item.start);
    const auto on_wire = static_cast<std::size_t>(elapsed.count() * kLineBytesPerSecond / 1'000'000);
    const std::size_t remaining = item.bytes.size() - item.done;
    const std::size_t allowed = std::min(remaining, on_wire > item.done ? on_wire - item.done : 0);
    const std::size_t chunk = std::min(kPacedChunk, remaining);
    if (allowed >= chunk)
        return allowed;
    result.due = *item.start + LineTime(item.done + chunk);
    return 0;
}

OutputQueue::Pumped OutputQueue::Pump(int fd, Clock::time_point now)
{
    Pumped result;
    while (!items_.empty()) {
        Item& item = items_.front();
        // The clock starts when the item reaches the front, not when it was pushed.
        if (!item.start)
            item.start = now;
        if (item.bytes.empty()) {
            if (now < *item.start + item.pause) {
                result.due = *item.start + item.pause;
                return result;
            }
            items_.pop_front();
            continue;
        }
        const std::size_t allowed = item.paced ? PacedAllowance(item, now, result) : item.bytes.size() - item.done;
        if (allowed == 0)
            return result;
        const ssize_t n = ::write(fd, item.bytes.data() + item.done, allowed);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            (errno == EAGAIN || errno == EWOULDBLOCK ? result.blocked : result.failed) = true;
            return result;
        }
        const auto sent = static_cast<std::size_t>(n);
        item.done += sent;
        pending_ -= sent;
        result.written += sent;
        if (item.done < item.bytes.size()) {
            // A paced run that sent its full allowance goes round again, so that PacedAllowance
            // can set the next due time. Any other partial write means the descriptor is full.
            result.blocked = !item.paced || sent < allowed;
            if (!result.blocked)
                continue;
            return result;
        }
        items_.pop_front();
    }
    return result;
}

} // namespace phtsim
