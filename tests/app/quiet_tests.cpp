// A quiet line with the window shown: the user-interface thread and the
// reader thread sleep, waking no more than a few times a second (counted by
// the kernel), and use next to no processor time.
#include "app_fixture.h"

#include "clock.h"
#include "station_threads.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

// The thread that StartReader begins: the one new thread of the process.
int StartReaderThread()
{
    Doc()->StopReader();
    std::vector<int> before = ThreadIds();
    std::sort(before.begin(), before.end());
    Doc()->StartReader();
    std::vector<int> after = ThreadIds();
    std::sort(after.begin(), after.end());
    std::vector<int> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added.size() == 1 ? added.front() : -1;
}

// The application's own event loop, left alone for the time given.
void RunEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Rates {
    double wakeUps;  // a second
    double cpuShare; // of one core
};

Rates Over(const ThreadActivity& from, const ThreadActivity& to, std::chrono::duration<double> elapsed)
{
    return {static_cast<double>(to.switches - from.switches) / elapsed.count(),
            static_cast<double>(to.cpuNanoseconds - from.cpuNanoseconds) / 1e9 / elapsed.count()};
}

} // namespace

TEST_F(AppTest, OnAQuietLineTheWindowAndTheReaderSleep)
{
    nobrel::platform::ResetClock();
    ASSERT_TRUE(Frame()->GetWidget()->isVisible());
    const int reader = StartReaderThread();
    ASSERT_GT(reader, 0);
    const int gui = static_cast<int>(gettid());
    RunEventLoop(1500ms); // past the reader's first waits and the window's first ticks

    const ThreadActivity gui0 = MeasureThread(gui), reader0 = MeasureThread(reader);
    ASSERT_GE(gui0.switches, 0);
    ASSERT_GE(reader0.switches, 0);
    const auto start = std::chrono::steady_clock::now();
    RunEventLoop(4s);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const Rates window = Over(gui0, MeasureThread(gui), elapsed);
    const Rates line = Over(reader0, MeasureThread(reader), elapsed);

    // The view's one-second timer, and a little room for the platform.
    EXPECT_LE(window.wakeUps, 5.0);
    // One look at the clock's turn of the second.
    EXPECT_LE(line.wakeUps, 3.0);
    EXPECT_LT(window.cpuShare, 0.02);
    EXPECT_LT(line.cpuShare, 0.01);
    RecordProperty("window_wakeups_per_second", std::to_string(window.wakeUps));
    RecordProperty("reader_wakeups_per_second", std::to_string(line.wakeUps));
}
