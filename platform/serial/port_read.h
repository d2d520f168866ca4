// When a ReadFile returns, from its COMMTIMEOUTS as Win32 defines them. One
// loop for every kind of port, so that a scripted port times its reads as a
// device does; each port brings its bytes and its clock as a source:
//   Clock                      a std::chrono clock
//   Now()                      its reading
//   Fill(wanted)               takes in what has arrived, if the queue holds fewer than
//                              `wanted` bytes; false once the device has gone
//   Take(out, n)               moves up to n queued bytes out, returns how many
//   Await(wait)                waits up to `wait` for more bytes
//   Slice()                    the longest single wait, so that a cancel is seen promptly
//   Gone()                     fails the call for a device that has gone
#pragma once

#include "serial.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace nobrel::platform {

constexpr DWORD kMaxDword = 0xFFFFFFFFu;
// Keeps a deadline inside the clock's range whatever the multiplier.
constexpr std::uint64_t kLongestTotal = std::uint64_t{1} << 40;

inline BOOL AbandonCall()
{
    ClearCurrentThreadCancel();
    SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
}

// A total time-out: multiplier per byte plus constant, when either is set.
template <class TimePoint>
bool TotalDeadline(DWORD multiplier, DWORD constant, DWORD count, TimePoint start, TimePoint& deadline)
{
    if (multiplier == 0 && constant == 0)
        return false;
    const std::uint64_t total = std::min<std::uint64_t>(std::uint64_t{multiplier} * count + constant, kLongestTotal);
    deadline = start + std::chrono::milliseconds(total);
    return true;
}

template <class Clock> struct ReadPlan {
    bool atOnce = false;  // with what is queued, even nothing
    bool onFirst = false; // as soon as anything is there
    bool bounded = false; // by deadline
    bool spaced = false;  // once the line has been quiet for interval after a byte
    typename Clock::time_point deadline;
    typename Clock::duration interval{};
};

template <class Clock> ReadPlan<Clock> PlanRead(const COMMTIMEOUTS& t, DWORD count, typename Clock::time_point start)
{
    using std::chrono::milliseconds;
    ReadPlan<Clock> plan;
    if (t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        plan.atOnce = true;
        return plan;
    }
    if (t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == kMaxDword &&
        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != kMaxDword) {
        plan.onFirst = true;
        plan.bounded = true;
        plan.deadline = start + milliseconds(t.ReadTotalTimeoutConstant);
        return plan;
    }
    plan.bounded = TotalDeadline(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, count, start, plan.deadline);
    plan.spaced = t.ReadIntervalTimeout != 0;
    plan.interval = milliseconds(t.ReadIntervalTimeout);
    return plan;
}

// How long to wait before the next look; zero once the read is over.
template <class Clock>
typename Clock::duration NextWait(const ReadPlan<Clock>& plan, DWORD done, typename Clock::time_point lastByte,
                                  typename Clock::time_point now, typename Clock::duration slice)
{
    using Duration = typename Clock::duration;
    Duration wait = slice;
    if (plan.bounded)
        wait = std::min<Duration>(wait, plan.deadline - now);
    if (plan.spaced && done > 0)
        wait = std::min<Duration>(wait, lastByte + plan.interval - now);
    return std::max(wait, Duration::zero());
}

// The read itself, once the caller has checked for a pending cancel and holds its read lock.
template <class Source>
BOOL ReadUnderTimeouts(Source& source, const COMMTIMEOUTS& timeouts, BYTE* buffer, DWORD count, DWORD& done)
{
    using Clock = typename Source::Clock;
    const typename Clock::time_point start = source.Now();
    const ReadPlan<Clock> plan = PlanRead<Clock>(timeouts, count, start);
    typename Clock::time_point lastByte = start; // bytes already queued count as arriving now
    for (;;) {
        if (!source.Fill(count - done))
            return source.Gone();
        if (const DWORD took = source.Take(buffer + done, count - done); took > 0) {
            done += took;
            lastByte = source.Now();
        }
        if (done == count || plan.atOnce || (plan.onFirst && done > 0))
            return TRUE;
        const typename Clock::duration wait = NextWait(plan, done, lastByte, source.Now(), source.Slice());
        if (wait == Clock::duration::zero())
            return TRUE;
        if (CurrentThreadCancelRequested())
            return AbandonCall();
        source.Await(wait);
    }
}

} // namespace nobrel::platform
