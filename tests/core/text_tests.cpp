/*
 * Checks the bounds and growth of CString, and the clock behind CTime and SleepOnClock, which
 * follows real time or a test clock with a given start and rate. That clock is shared state, so a
 * test that sets it must call ResetClock before it ends.
 */
#include "clock.h"
#include "text.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(CString, MidNeverReadsPastTheEnd)
{
    const CString s("Uptime");
    struct Case {
        int first, count;
        const char* expected;
    };
    // A negative start is clipped, not moved to 0: {-2, 3} covers -2 to 0, which leaves only "U".
    for (const Case& c : {Case{0, 3, "Upt"}, Case{4, 2, "me"}, Case{5, 2, "e"}, Case{6, 2, ""}, Case{10, 2, ""},
                          Case{-2, 3, "U"}, Case{2, -1, ""}}) {
        EXPECT_EQ(s.Mid(c.first, c.count), c.expected) << c.first << "," << c.count;
    }
}

TEST(CString, FormatGrowsBeyondItsSmallBuffer)
{
    CString s;
    s.Format("%s|%d", std::string(1000, 'x').c_str(), -7);
    EXPECT_EQ(s.GetLength(), 1003);
    EXPECT_EQ(s.Mid(1000), "|-7");
}

TEST(CTime, TestClockStartsWhereToldAndRunsAtItsRate)
{
    nobrel::platform::SetTestClock(1000, 1000.0);
    const CTime start = CTime::GetCurrentTime();
    EXPECT_GE(start.GetTime(), 1000);
    EXPECT_LT(start.GetTime(), 1005);
    Sleep(20); // 20 ms at rate 1000 is 20 s
    // Only a lower bound, since a busy machine may sleep longer.
    EXPECT_GE(CTime::GetCurrentTime() - start, 15);
    EXPECT_DOUBLE_EQ(nobrel::platform::ClockRate(), 1000.0);
    nobrel::platform::ResetClock();
    EXPECT_GT(CTime::GetCurrentTime().GetTime(), 1600000000);
    EXPECT_DOUBLE_EQ(nobrel::platform::ClockRate(), 1.0);
}

TEST(CTime, SleepOnTheClockLastsClockTime)
{
    using namespace std::chrono;
    nobrel::platform::SetTestClock(1000, 1000.0);
    const auto start = steady_clock::now();
    nobrel::platform::SleepOnClock(3000); // 3 s of a clock at rate 1000: 3 ms
    // Sleeping 3000 real milliseconds would exceed this limit.
    EXPECT_LT(steady_clock::now() - start, 1500ms);
    nobrel::platform::ResetClock();
    const auto real = steady_clock::now();
    nobrel::platform::SleepOnClock(20);
    EXPECT_GE(steady_clock::now() - real, 20ms);
}
