// Reads under their time-outs, cancellation, the receive queue, writes and a
// far end that goes away, over a real pseudo-terminal.
#include "case_name.h"
#include "pty_pair.h"
#include "read_cases.h"
#include "worker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace serial_test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct ReadOutcome {
    BOOL ok = TRUE;
    DWORD error = 0;
    std::vector<std::uint8_t> bytes;
    milliseconds took{};
};

// The buffer is sized for the full request and then cut to the count reported, so bytes.size() is
// what the read delivered.
ReadOutcome read_port(HANDLE port, DWORD count)
{
    ReadOutcome outcome;
    outcome.bytes.resize(count);
    DWORD got = 0;
    const auto start = Clock::now();
    outcome.ok = ReadFile(port, outcome.bytes.data(), count, &got, nullptr);
    // Taken straight after ReadFile, before another call can replace it; it has a meaning only
    // when ok is FALSE.
    outcome.error = GetLastError();
    outcome.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    outcome.bytes.resize(got);
    return outcome;
}

class PortIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_.reset(open_port(pty_.slave_path()));
        ASSERT_TRUE(port_.valid()) << GetLastError();
        DCB dcb = plain_dcb();
        ASSERT_TRUE(SetCommState(port_.get(), &dcb));
    }
    // A failed ASSERT in this helper, or in queue(), leaves the helper alone: the failure is
    // recorded but the test body carries on.
    void set_timeouts(COMMTIMEOUTS t) { ASSERT_TRUE(SetCommTimeouts(port_.get(), &t)); }
    void queue(std::size_t count)
    {
        pty_.send(pattern(count));
        // Waits until the port reports the bytes, so that a read that follows does not race their
        // arrival.
        ASSERT_EQ(wait_queued(port_.get(), static_cast<DWORD>(count)), count);
    }

    // Members are destroyed in reverse order, so port_ goes before the terminal it is opened on.
    PtyPair pty_;
    PortHandle port_;
};

class ReadTimeouts : public PortIo, public ::testing::WithParamInterface<TimeoutCase> {};

// The duration has a lower bound only, since a busy machine may return late without the time-out
// being wrong.
TEST_P(ReadTimeouts, ReturnWhatCameWhenTheTimeOutSays)
{
    const TimeoutCase& c = GetParam();
    set_timeouts(c.timeouts);
    queue(c.queued);
    const ReadOutcome r = read_port(port_.get(), c.ask);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, pattern(c.expected));
    EXPECT_GE(r.took, c.at_least);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadTimeouts, ::testing::ValuesIn(timeout_cases()), CaseName());

class ReadAcrossAPause : public PortIo, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(ReadAcrossAPause, EndsOnlyWhenTheLineIsQuietLongerThanTheInterval)
{
    const PauseCase& c = GetParam();
    // With the total time-outs at zero, the gap between bytes is the one limit on this read. That
    // gap counts from the first byte, so the 10 ms before anything is sent cannot end it.
    set_timeouts({c.interval, 0, 0, 0, 0});
    const std::vector<std::uint8_t> bytes = pattern(6);
    std::thread line([&] {
        std::this_thread::sleep_for(10ms);
        // Three bytes go on either side of the pause: a read that the pause ends has 3, one that
        // outlasts it has all 6.
        pty_.send({bytes.begin(), bytes.begin() + 3});
        std::this_thread::sleep_for(c.pause);
        pty_.send({bytes.begin() + 3, bytes.end()});
    });
    const ReadOutcome r = read_port(port_.get(), 6);
    // Joined before any check, because the thread uses locals by reference, and destroying a
    // std::thread that is still joinable ends the process.
    line.join();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, pattern(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadAcrossAPause, ::testing::ValuesIn(pause_cases()), CaseName());

// Shared with the worker without a lock: the tests fill it before start() and look at the outcomes
// after the worker has ended.
struct BlockedRead {
    HANDLE port;
    HANDLE self = nullptr; // set: the worker cancels itself before it reads
    ReadOutcome first;
    ReadOutcome second;
};

// Asks for 22 bytes, more than the tests using it queue, so the request is not filled. The second
// read runs only when self is set, so the tests of a waiting read end with the first.
UINT read_twice(LPVOID param)
{
    auto* r = static_cast<BlockedRead*>(param);
    if (r->self)
        CancelSynchronousIo(r->self);
    r->first = read_port(r->port, 22);
    if (r->self)
        r->second = read_port(r->port, 22);
    return 0;
}

TEST_F(PortIo, WaitingReadIsAbandonedByCancelSynchronousIo)
{
    set_timeouts(kReaderTimeouts);
    BlockedRead r{port_.get()};
    Worker worker(read_twice, &r);
    worker.start();
    // Shows that the read really is waiting; otherwise the cancel would meet a worker that had
    // already finished.
    ASSERT_FALSE(worker.ended_within(100)); // nothing arrives: the read waits
    CancelSynchronousIo(worker.handle());
    ASSERT_TRUE(worker.ended_within(100));
    EXPECT_FALSE(r.first.ok);
    EXPECT_EQ(r.first.error, ERROR_OPERATION_ABORTED);
}

TEST_F(PortIo, CancelBeforeTheReadAbandonsItOnceOnly)
{
    set_timeouts(kAtOnce);
    queue(3);
    BlockedRead r{port_.get()};
    Worker worker(read_twice, &r);
    // The handle exists once the Worker is built, and self must be set before start() because the
    // thread tests it first.
    r.self = worker.handle();
    worker.start();
    ASSERT_TRUE(worker.ended_within(5000));
    EXPECT_FALSE(r.first.ok);
    EXPECT_EQ(r.first.error, ERROR_OPERATION_ABORTED);
    // The cancel is used up by the first read, which also took nothing from the queue: all 3 bytes
    // are left for the second.
    EXPECT_TRUE(r.second.ok);
    EXPECT_EQ(r.second.bytes, pattern(3));
}

TEST_F(PortIo, ClearCommErrorCountsQueuedBytesAndPurgeEmptiesThem)
{
    set_timeouts(kAtOnce);
    queue(100);
    // errors and cbOutQue start out non-zero, so the zeros checked below prove that the call wrote
    // them.
    DWORD errors = 0xFF;
    COMSTAT stat{};
    stat.cbOutQue = 9;
    ASSERT_TRUE(ClearCommError(port_.get(), &errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 100u);
    EXPECT_EQ(stat.cbOutQue, 0u);

    ASSERT_TRUE(PurgeComm(port_.get(), PURGE_RXCLEAR));
    ASSERT_TRUE(ClearCommError(port_.get(), &errors, &stat));
    EXPECT_EQ(stat.cbInQue, 0u);
    // A read checks that the bytes themselves are gone, not just the count.
    EXPECT_TRUE(read_port(port_.get(), 10).bytes.empty());

    queue(5); // the queue works on after a purge
    EXPECT_EQ(read_port(port_.get(), 10).bytes, pattern(5));
}

TEST_F(PortIo, BytesBeyondTheQueueWaitInTheKernelAndKeepTheirOrder)
{
    set_timeouts(kAtOnce);
    const std::vector<std::uint8_t> sent = pattern(64 * 1024 + 1000);
    // This thread both fills the terminal and makes the port take bytes. A blocking write to a
    // full terminal would stop it before it reached wait_queued, and nothing would move again.
    ASSERT_EQ(fcntl(pty_.master(), F_SETFL, O_NONBLOCK), 0);
    const auto deadline = Clock::now() + 10s;
    for (std::size_t done = 0; done < sent.size() && Clock::now() < deadline;) {
        // The kernel may accept part of the block, so done advances by what was taken and the next
        // write goes on from there.
        const ssize_t n = ::write(pty_.master(), sent.data() + done, sent.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else
            wait_queued(port_.get(), 1, 0ms); // the kernel is full: let the layer take some
    }
    ASSERT_EQ(wait_queued(port_.get(), static_cast<DWORD>(sent.size())), sent.size());

    std::vector<std::uint8_t> received;
    // The deadline set before sending covers this loop too, so the two together have 10 seconds.
    // If the reads come back full, 66 of them take 66,000 bytes and the 67th the last 536.
    while (received.size() < sent.size() && Clock::now() < deadline) {
        const ReadOutcome r = read_port(port_.get(), 1000); // not a divisor of the queue: reads straddle its end
        ASSERT_TRUE(r.ok);
        received.insert(received.end(), r.bytes.begin(), r.bytes.end());
    }
    EXPECT_EQ(received, sent);
}

TEST_F(PortIo, WriteFileSendsEveryByte)
{
    const std::vector<std::uint8_t> bytes = pattern(20000); // more than the terminal buffers at once
    std::vector<std::uint8_t> received;
    // The far end must read while WriteFile runs; a read placed after the call would come too late
    // to make room.
    std::thread far_end([&] { received = pty_.receive(bytes.size(), 10s); });
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(port_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    // received belongs to the thread until this join.
    far_end.join();
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(received, bytes);
}

TEST_F(PortIo, WriteTimeOutReturnsWithTheCountSent)
{
    // The last value is the constant write time-out, 100 ms for the whole call.
    set_timeouts({0, 0, 0, 0, 100});
    const std::vector<std::uint8_t> bytes = pattern(400000); // nobody reads: the terminal fills up
    DWORD written = 0;
    // Running out of time counts as success with a short count, so the caller has to compare
    // written with what it asked for.
    EXPECT_TRUE(WriteFile(port_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, bytes.size());
}

TEST_F(PortIo, FarEndClosingFailsReadsAndQueriesFromThenOn)
{
    set_timeouts(kAtOnce);
    // These bytes are queued before the far end goes, yet the reads below must fail rather than
    // deliver them.
    queue(3);
    pty_.close_master();
    // Repeated to show that the failure lasts and is not reported just once.
    for (int i = 0; i < 3; ++i) {
        DWORD errors = 0;
        COMSTAT stat{};
        EXPECT_FALSE(ClearCommError(port_.get(), &errors, &stat));
        EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
        const ReadOutcome r = read_port(port_.get(), 3);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, ERROR_NOT_READY);
    }
    const BYTE byte = 0x44;
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(port_.get(), &byte, 1, &written, nullptr));
    DCB dcb = plain_dcb();
    EXPECT_FALSE(SetCommState(port_.get(), &dcb));
}

TEST_F(PortIo, WaitingReadFailsWhenTheFarEndCloses)
{
    // All zeros means no time-out at all, so nothing but the closing far end can finish this read.
    set_timeouts({0, 0, 0, 0, 0});
    BlockedRead r{port_.get()};
    Worker worker(read_twice, &r);
    worker.start();
    ASSERT_FALSE(worker.ended_within(50));
    pty_.close_master();
    ASSERT_TRUE(worker.ended_within(2000));
    EXPECT_FALSE(r.first.ok);
    EXPECT_EQ(r.first.error, ERROR_NOT_READY);
}

TEST_F(PortIo, FailedQueriesWaitInsteadOfSpinning)
{
    // Holds a value that was a real handle and has since been closed, which must be refused like
    // one that was never valid.
    HANDLE closed = INVALID_HANDLE_VALUE;
    {
        PtyPair other;
        closed = open_port(other.slave_path());
        ASSERT_NE(closed, INVALID_HANDLE_VALUE);
        CloseHandle(closed);
    }
    pty_.close_master();
    const struct {
        const char* name;
        HANDLE handle;
        DWORD error;
    } cases[] = {
        {"far end gone", port_.get(), ERROR_NOT_READY},
        {"never opened", INVALID_HANDLE_VALUE, ERROR_INVALID_HANDLE},
        {"closed", closed, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        const auto start = Clock::now();
        // Ten failing calls must take 150 ms together, an average of 15 ms each, so a caller that
        // polls in a loop does not use up the processor.
        for (int i = 0; i < 10; ++i) {
            DWORD errors = 0;
            COMSTAT stat{};
            ASSERT_FALSE(ClearCommError(c.handle, &errors, &stat)) << c.name;
        }
        EXPECT_GE(Clock::now() - start, 150ms) << c.name; // as an idle query waits, not a spin
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        DCB dcb{};
        EXPECT_FALSE(GetCommState(c.handle, &dcb)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

// Two ports, each used by its own thread, share nothing but the handle table.
TEST(TwoPorts, TwoThreadsExchangeBytesAtOnce)
{
    // Each thread builds its own terminal and port, and reports through a bool that is read after
    // the join.
    auto exchange = [](int seed, bool& all_well) {
        PtyPair pty;
        PortHandle port(open_port(pty.slave_path()));
        COMMTIMEOUTS timeouts{5, 0, 1000, 0, 1000};
        all_well = port.valid() && SetCommTimeouts(port.get(), &timeouts);
        for (int round = 0; all_well && round < 100; ++round) {
            std::vector<std::uint8_t> bytes = pattern(64);
            // Marks the round, so bytes left from an earlier one do not match. The values run from
            // 1 to 100 in one thread and from 2 to 101 in the other, within a byte.
            bytes[0] = static_cast<std::uint8_t>(seed + round);
            pty.send(bytes);
            const ReadOutcome r = read_port(port.get(), 64);
            DWORD written = 0;
            // Evaluated from left to right: written is compared after WriteFile has set it, and
            // the first failure skips the rest and ends the loop.
            all_well = r.ok && r.bytes == bytes && WriteFile(port.get(), r.bytes.data(), 64, &written, nullptr) &&
                       written == 64 && pty.receive(64, 5s) == bytes;
        }
    };
    bool first = false;
    bool second = false;
    // std::thread copies its arguments, so std::ref is needed for the result to reach these
    // variables.
    std::thread a(exchange, 1, std::ref(first));
    std::thread b(exchange, 2, std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

} // namespace
} // namespace serial_test
