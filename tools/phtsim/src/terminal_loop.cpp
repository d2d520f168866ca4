/*
 * Runs the line thread: each round closes the line if asked, lets the image exchange act on the
 * time, writes what is due, then sleeps in poll() and reads what came in. Step does the work
 * before the sleep and returns what to wait for; ReadInput feeds received bytes to the exchange,
 * whose answers the next Step writes. The mutex is held except during poll(), so callers can
 * change the shared state while the thread sleeps.
 */
#include "line_speed.h"
#include "terminal_impl.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace phtsim {
namespace {

// Linux reports a hang-up on the master for as long as nobody has the slave
// open; look again this often rather than spin on it.
constexpr auto kAbsentRetry = std::chrono::milliseconds(20);

// An empty value means no deadline, not an early one.
std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> a, std::optional<Clock::time_point> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

int TimeoutMs(std::optional<Clock::time_point> deadline, Clock::time_point now)
{
    if (!deadline)
        return -1;
    if (*deadline <= now)
        return 0;
    // Rounded up, as a wait cut from 2.1 to 2 ms would wake too soon and poll again for nothing.
    // Waits over a minute are capped; the loop then simply works out the rest anew.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 60'000));
}

} // namespace

struct Terminal::Impl::PollPlan {
    bool watch_pty = false;
    bool want_write = false;
    std::optional<Clock::time_point> deadline;
};

Terminal::Impl::PollPlan Terminal::Impl::Step(Clock::time_point now)
{
    PollPlan plan;
    if (close_requested && pty.IsOpen()) {
        pty.Close();
        out.Clear();
        line_open = false;
    }
    if (absent_until_ && now >= *absent_until_)
        absent_until_.reset();
    // Comes before Pump so that whatever the exchange queues now can leave in the same round.
    exchange.OnTime(now, out);
    if (pty.IsOpen()) {
        const OutputQueue::Pumped pumped = out.Pump(pty.Fd(), now);
        written += pumped.written;
        if (pumped.failed)
            absent_until_ = now + kAbsentRetry;
        plan.want_write = pumped.blocked;
        plan.deadline = pumped.due;
        // During an absence the pty stays out of poll(), which would otherwise return at once with
        // the hang-up. Only the retry time, added to the deadline below, brings it back.
        plan.watch_pty = !Absent(now);
    }
    plan.deadline = Earliest(plan.deadline, exchange.Deadline());
    if (Absent(now))
        plan.deadline = Earliest(plan.deadline, absent_until_);
    return plan;
}

void Terminal::Impl::ReadInput(Clock::time_point now)
{
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(pty.Fd(), chunk, sizeof chunk);
        if (n > 0) {
            // Taken once the bytes are in: a speed the station set after
            // sending them shows here as the wrong speed.
            received_speeds.insert(received_speeds.end(), static_cast<std::size_t>(n), phtsim::LineSpeed(pty.Fd()));
            received.insert(received.end(), chunk, chunk + n);
            // Bytes go in one by one in the order of arrival.
            for (ssize_t i = 0; i < n; ++i)
                exchange.OnByte(chunk[i], now, out);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO or end of file: nobody has the slave open (yet, or any more).
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            absent_until_ = now + kAbsentRetry;
        return;
    }
}

void Terminal::Impl::Run()
{
    std::unique_lock lock(mutex);
    while (!stop) {
        const PollPlan plan = Step(Clock::now());
        // Also covers what ReadInput took in during the round before, which is not signalled
        // there.
        changed.notify_all();
        pollfd fds[2] = {{wake.ReadFd(), POLLIN, 0}, {pty.Fd(), POLLIN, 0}};
        if (plan.want_write)
            fds[1].events |= POLLOUT;
        // The pty entry is second so that it can be left out by count alone, also once its
        // descriptor is -1.
        const nfds_t count = plan.watch_pty ? 2 : 1;
        const int timeout = TimeoutMs(plan.deadline, Clock::now());
        lock.unlock();
        const int ready = ::poll(fds, count, timeout);
        lock.lock();
        // A timeout or an interrupted poll() leaves nothing to read, but Step must still run for
        // the deadline.
        if (ready <= 0)
            continue;
        if (fds[0].revents != 0)
            wake.Drain();
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && pty.IsOpen())
            ReadInput(Clock::now());
    }
}

} // namespace phtsim
