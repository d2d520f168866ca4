// The queue query's wait, on a device and on a scripted port alike: it waits
// only when nothing is new since the last query, ends at the next byte, at a
// cancel of the thread and at the clock's next whole second (and no later
// than that on the system's clock).
#include "case_name.h"
#include "pty_pair.h"
#include "read_cases.h"
#include "scripted_port.h"
#include "worker.h"

#include "clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace serial_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A clock second lasts 1000 s: no second turns during a test.
constexpr double kSlowClock = 0.001;
// A clock second lasts 10 ms: the longest wait would span five of them.
constexpr double kFastClock = 100.0;

// The far end of a port under test.
class FarEnd {
public:
    virtual ~FarEnd() = default;
    virtual HANDLE port() const = 0;
    virtual void send(const Bytes& bytes) = 0;
};

class DeviceEnd : public FarEnd {
public:
    DeviceEnd() : port_(open_port(pty_.slave_path())) {}
    HANDLE port() const override { return port_.get(); }
    void send(const Bytes& bytes) override { pty_.send(bytes); }

private:
    PtyPair pty_;
    PortHandle port_;
};

class ScriptEnd : public FarEnd {
public:
    ScriptEnd() : port_(nobrel::platform::OpenScriptedPort(line_)) {}
    HANDLE port() const override { return port_.get(); }
    void send(const Bytes& bytes) override { line_->Send(bytes); }

private:
    std::shared_ptr<nobrel::platform::ScriptedLine> line_ = std::make_shared<nobrel::platform::ScriptedLine>();
    PortHandle port_;
};

struct PortKind {
    const char* name;
    std::function<std::unique_ptr<FarEnd>()> make;
};

void PrintTo(const PortKind& kind, std::ostream* os)
{
    *os << kind.name;
}

struct Query {
    BOOL ok = FALSE;
    DWORD queued = 0;
    milliseconds took{};
};

Query query(HANDLE port)
{
    Query q;
    DWORD errors = 0;
    COMSTAT stat{};
    const auto start = Clock::now();
    q.ok = ClearCommError(port, &errors, &stat);
    q.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    q.queued = stat.cbInQue;
    return q;
}

class QueryWait : public ::testing::TestWithParam<PortKind> {
protected:
    void TearDown() override { nobrel::platform::ResetClock(); }
    void start(double rate)
    {
        nobrel::platform::SetTestClock(1'000'000, rate);
        far_ = GetParam().make();
        ASSERT_NE(far_->port(), INVALID_HANDLE_VALUE) << GetLastError();
        ASSERT_TRUE(SetCommTimeouts(far_->port(), const_cast<COMMTIMEOUTS*>(&kAtOnce)));
    }
    void start_on_system_clock()
    {
        nobrel::platform::ResetClock();
        far_ = GetParam().make();
        ASSERT_NE(far_->port(), INVALID_HANDLE_VALUE) << GetLastError();
        ASSERT_TRUE(SetCommTimeouts(far_->port(), const_cast<COMMTIMEOUTS*>(&kAtOnce)));
    }
    HANDLE port() const { return far_->port(); }

    std::unique_ptr<FarEnd> far_;
};

TEST_P(QueryWait, WaitsOnlyWhenNothingIsNewAndEndsAtTheNextByte)
{
    start(kSlowClock);
    far_->send(pattern(6));
    ASSERT_EQ(wait_queued(port(), 6), 6u);

    const Query again = query(port()); // the caller knows these six already
    EXPECT_EQ(again.queued, 6u);
    EXPECT_GE(again.took, 30ms);

    milliseconds fastest = 1h;
    for (DWORD left = 5; left >= 3; --left) { // a read is news: the next query answers at once
        BYTE byte = 0;
        DWORD got = 0;
        ASSERT_TRUE(ReadFile(port(), &byte, 1, &got, nullptr));
        const Query q = query(port());
        EXPECT_EQ(q.queued, left);
        fastest = std::min(fastest, q.took);
    }
    EXPECT_LT(fastest, 25ms);

    ASSERT_GE(query(port()).took, 30ms); // nothing new: the next query waits
    // The quickest of three wake-ups by a byte that counted it: a loaded
    // machine may hold the sender past the wait's bound now and then.
    milliseconds quickest = 1h;
    for (DWORD queued = 3; queued < 6; ++queued) {
        std::thread sender([this] {
            std::this_thread::sleep_for(2ms);
            far_->send(pattern(1));
        });
        const Query woken = query(port());
        sender.join();
        if (woken.queued == queued + 1)
            quickest = std::min(quickest, woken.took);
        ASSERT_EQ(wait_queued(port(), queued + 1), queued + 1); // and nothing is new again
    }
    EXPECT_LT(quickest, 40ms);
}

struct CancelledQuery {
    HANDLE port;
    std::atomic<bool> waiting{false};
    Query q;
    Clock::time_point queryEnded;
    DWORD readError = 0;
};

UINT query_until_cancelled(LPVOID param)
{
    auto* c = static_cast<CancelledQuery*>(param);
    query(c->port); // the count is known from here on
    c->waiting = true;
    c->q = query(c->port);
    c->queryEnded = Clock::now();
    BYTE byte = 0;
    DWORD got = 0;
    ReadFile(c->port, &byte, 1, &got, nullptr);
    c->readError = GetLastError();
    return 0;
}

TEST_P(QueryWait, CancelEndsTheWaitAtOnceAndStillAbandonsTheNextRead)
{
    start(kSlowClock);
    for (const HANDLE handle : {port(), INVALID_HANDLE_VALUE}) {
        milliseconds fastest = 1h;
        // Three trials whose query was still waiting when the cancel came: a
        // loaded machine may hold this thread past the wait's own bound.
        int cancelledInTime = 0;
        for (int trial = 0; trial < 10 && cancelledInTime < 3; ++trial) {
            CancelledQuery c{handle};
            Worker worker(query_until_cancelled, &c);
            worker.start();
            while (!c.waiting)
                std::this_thread::yield();
            std::this_thread::sleep_for(5ms);
            CancelSynchronousIo(worker.handle());
            const auto cancelled = Clock::now();
            ASSERT_TRUE(worker.ended_within(5000));
            EXPECT_EQ(c.q.ok, handle == port());
            if (c.queryEnded < cancelled)
                continue;
            ++cancelledInTime;
            fastest = std::min(fastest, std::chrono::duration_cast<milliseconds>(Clock::now() - cancelled));
            if (handle == port()) {
                EXPECT_EQ(c.readError, ERROR_OPERATION_ABORTED);
            }
        }
        ASSERT_GT(cancelledInTime, 0);
        EXPECT_LT(fastest, 25ms) << (handle == port() ? "open port" : "no port");
    }
}

TEST_P(QueryWait, APollingWaitOfOneSecondEndsWithinItsSecond)
{
    start(kFastClock);
    query(port());
    double closest = 1e9;
    for (int trial = 0; trial < 3; ++trial) {
        const CTime begun = CTime::GetCurrentTime();
        while (CTime::GetCurrentTime() - begun < 1)
            query(port());
        closest = std::min(closest, nobrel::platform::ClockNow() - static_cast<double>(begun.GetTime() + 1));
    }
    EXPECT_LT(closest, 1.0); // in seconds of the clock; the longest wait alone spans five
}

// An idle station's reader polls in such queries: on the system's clock each
// sleeps until the second turns, not in slices of it.
TEST_P(QueryWait, OnTheSystemClockAQueryWithNothingNewSleepsUntilTheSecondTurns)
{
    start_on_system_clock();
    query(port());
    for (int trial = 0; trial < 3; ++trial) {
        const CTime before = CTime::GetCurrentTime();
        const Query q = query(port());
        EXPECT_EQ(CTime::GetCurrentTime() - before, 1) << "trial " << trial << ", waited " << q.took.count() << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QueryWait,
                         ::testing::Values(PortKind{"device", [] { return std::make_unique<DeviceEnd>(); }},
                                           PortKind{"scripted", [] { return std::make_unique<ScriptEnd>(); }}),
                         CaseName());

} // namespace
} // namespace serial_test
