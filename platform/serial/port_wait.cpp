#include "port_wait.h"

#include "../framework/clock.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace nobrel::platform {
namespace {

// How far past the turn of the second a wait may run, in real seconds: a
// reading taken on waking is in the new second, and a far end that answers
// just then, as a sped-up test clock crosses its seconds, still counts.
constexpr double kPastTheTurn = 0.001;

} // namespace

std::chrono::nanoseconds QueryWaitLimit()
{
    if (CurrentThreadCancelRequested())
        return std::chrono::nanoseconds::zero();
    const double now = ClockNow();
    const double rate = ClockRate();
    const double toTurn = (std::floor(now) + 1.0 - now) / rate + kPastTheTurn;
    const double longest =
        TestClockActive() ? std::chrono::duration<double>(kLongestWait).count() / std::max(rate, 1.0) : 1.0;
    const std::chrono::duration<double> real(std::clamp(std::min(toTurn, longest), 0.0, 1.0));
    return std::chrono::duration_cast<std::chrono::nanoseconds>(real);
}

short WaitForEvents(int fd, short events, std::chrono::nanoseconds limit)
{
    if (CurrentThreadCancelRequested())
        limit = std::chrono::nanoseconds::zero(); // still looks once, so a ready fd is reported
    limit = std::max(limit, std::chrono::nanoseconds::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    const timespec timeout{static_cast<std::time_t>(seconds.count()), static_cast<long>((limit - seconds).count())};
    pollfd watched[2] = {{fd, events, 0}, {CurrentThreadCancelEvent(), POLLIN, 0}};
    SetCurrentThreadWaitingForInput(true);
    const int ready = ppoll(watched, 2, &timeout, nullptr);
    SetCurrentThreadWaitingForInput(false);
    if (limit > std::chrono::nanoseconds::zero())
        MarkCurrentThreadWaited();
    return ready > 0 ? watched[0].revents : 0;
}

} // namespace nobrel::platform
