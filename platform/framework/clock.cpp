/*
 * Tells the program's time, either from the system clock or from a test clock laid over it by
 * SetTestClock until ResetClock. The test clock is a start value plus scaled steady time, and its
 * settings sit in one record under one mutex, so a reading never mixes two settings.
 * CTime::GetCurrentTime reads ClockNow and then counts the reading.
 */
#include "clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

struct TestClock {
    bool active = false;
    std::time_t start = 0;
    double rate = 1.0;
    std::chrono::steady_clock::time_point origin;
};

std::mutex g_clockLock;
TestClock g_clock;
std::atomic<unsigned long long> g_readings{0};

} // namespace

namespace nobrel::platform {

void SetTestClock(std::time_t start, double rate)
{
    std::lock_guard lock(g_clockLock);
    g_clock = {true, start, rate, std::chrono::steady_clock::now()};
}

void ResetClock()
{
    std::lock_guard lock(g_clockLock);
    g_clock.active = false;
}

unsigned long long ClockReadings()
{
    return g_readings.load();
}

double ClockRate()
{
    std::lock_guard lock(g_clockLock);
    // A rate of 0 or below cannot serve as a divisor, so callers get 1.0 and sleep in real time.
    return g_clock.active && g_clock.rate > 0 ? g_clock.rate : 1.0;
}

bool TestClockActive()
{
    std::lock_guard lock(g_clockLock);
    return g_clock.active;
}

void SleepOnClock(double milliseconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds / ClockRate()));
}

double ClockNow()
{
    std::lock_guard lock(g_clockLock);
    if (!g_clock.active) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double>(now).count();
    }
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - g_clock.origin;
    // Start 1000 and rate 60 give 1120 after two real seconds.
    return static_cast<double>(g_clock.start) + real.count() * g_clock.rate;
}

} // namespace nobrel::platform

CTime CTime::GetCurrentTime()
{
    const double now = nobrel::platform::ClockNow();
    ++g_readings; // counted once read: a reading counted holds the time before any change after it
    return CTime(static_cast<std::time_t>(now < 0 ? now - 1 : now));
}

std::tm CTime::Local() const
{
    std::tm tm{};
    localtime_r(&m_time, &tm);
    return tm;
}
