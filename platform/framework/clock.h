// CTime and the one clock behind CTime::GetCurrentTime.
//
// The clock is the system's calendar time unless a test has taken it over:
// then it starts at a chosen moment and runs at a chosen rate, so that waits
// of seconds pass in milliseconds and log lines carry a known time.
#pragma once

#include "win_types.h"

#include <ctime>

class CTime {
public:
    CTime() = default;
    explicit CTime(std::time_t t) : m_time(t) {}
    static CTime GetCurrentTime();

    std::time_t GetTime() const { return m_time; }
    // Broken down in local time.
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    std::tm Local() const;

    // Whole seconds between two readings.
    friend long long operator-(const CTime& a, const CTime& b) { return static_cast<long long>(a.m_time) - b.m_time; }

private:
    std::time_t m_time = 0;
};

namespace nobrel::platform {

// From now on the clock reads `start` and advances `rate` seconds per real second.
void SetTestClock(std::time_t start, double rate);
// Back to the system clock.
void ResetClock();
// The clock's reading in seconds with fractions (benchmarks and tests).
double ClockNow();
// How often CTime::GetCurrentTime has been read since the program started:
// a test that moves its clock by hand waits on it to know that a wait under
// test has taken its start time.
unsigned long long ClockReadings();
// Seconds of the clock per real second: 1 unless a test clock runs faster.
// Window timers divide their periods by it.
double ClockRate();
// A test has taken the clock over: it may also be set by hand at any moment.
bool TestClockActive();
// Sleeps `milliseconds` of the clock: as many real ones, fewer while a test
// clock runs faster, so that a wait that only watches the clock is as short
// as the clock makes it.
void SleepOnClock(double milliseconds);

} // namespace nobrel::platform
