// The scripted port: reads timed as a device's but on the framework clock,
// arrivals, writes answered by the script, cancellation, the end of a script.
#include "case_name.h"
#include "pty_pair.h"
#include "read_cases.h"
#include "scripted_port.h"
#include "worker.h"

#include "clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace serial_test {
namespace {

using nobrel::platform::ScriptedLine;
using Bytes = std::vector<std::uint8_t>;

// Ten times as fast: a time-out that held in real time would end at a tenth of the clock's reading.
constexpr double kRate = 10.0;

// At kRate this advances 10 ms for each real millisecond.
double clock_ms()
{
    return nobrel::platform::ClockNow() * 1000.0;
}

struct ScriptedRead {
    BOOL ok = TRUE;
    // Filled in on success too, when it may hold an older code; it has meaning only when ok is
    // FALSE.
    DWORD error = 0;
    Bytes bytes;
    double took_ms = 0; // on the framework clock
};

ScriptedRead read_line(HANDLE port, DWORD count)
{
    ScriptedRead r;
    r.bytes.resize(count);
    DWORD got = 0;
    const double start = clock_ms();
    r.ok = ReadFile(port, r.bytes.data(), count, &got, nullptr);
    // Fetched before the clock is read again, so that no other call can replace the code.
    r.error = GetLastError();
    r.took_ms = clock_ms() - start;
    r.bytes.resize(got);
    return r;
}

// A failed query gives kMaxDword, which keeps a vanished port apart from an empty queue, where the
// result is 0.
DWORD queued(HANDLE port)
{
    DWORD errors = 0;
    COMSTAT stat{};
    return ClearCommError(port, &errors, &stat) ? stat.cbInQue : kMaxDword;
}

class ScriptedPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before the port opens and is shared by the whole process, so TearDown
        // must put it back or later tests would run ten times too fast.
        nobrel::platform::SetTestClock(1'000'000, kRate);
        port_.reset(nobrel::platform::OpenScriptedPort(line_));
        ASSERT_TRUE(port_.valid()) << GetLastError();
    }
    void TearDown() override { nobrel::platform::ResetClock(); }
    void set_timeouts(COMMTIMEOUTS t) { ASSERT_TRUE(SetCommTimeouts(port_.get(), &t)); }
    void send(const Bytes& bytes, double delay = 0) { line_->Send(bytes, delay); }

    // The fixture keeps its own reference, so the script can still be inspected, or opened again,
    // after the port is closed.
    std::shared_ptr<ScriptedLine> line_ = std::make_shared<ScriptedLine>();
    PortHandle port_;
};

class ScriptedReadTimeouts : public ScriptedPort, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ScriptedReadTimeouts, ReturnWhatCameAsOnADevice)
{
    const TimeoutCase& c = GetParam();
    set_timeouts(c.timeouts);
    send(pattern(c.queued));
    const ScriptedRead r = read_line(port_.get(), c.ask);
    EXPECT_TRUE(r.ok) << r.error;
    // pattern(3) is the start of pattern(10), so this checks both how many bytes came and that
    // they are the first ones in order.
    EXPECT_EQ(r.bytes, pattern(c.expected));
    // A lower bound only, since a busy machine may finish late. For three bytes at a multiplier of
    // 20 the read must last 60 ms of the clock, about 6 ms of real time.
    EXPECT_GE(r.took_ms, static_cast<double>(c.at_least.count()));
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedReadTimeouts, ::testing::ValuesIn(timeout_cases()), CaseName());

class ScriptedPause : public ScriptedPort, public ::testing::WithParamInterface<PauseCase> {};

// The pauses are clock time, here at the real pace: on the faster clock the
// 300 ms pause lasts 30 ms, and a test held up that long before its read
// finds both bursts already there.
TEST_P(ScriptedPause, EndsOnlyWhenTheLineIsQuietLongerThanTheInterval)
{
    // Replaces the rate from SetUp, and does so before the sends, so the arrivals and the read run
    // on the same clock.
    nobrel::platform::SetTestClock(1'000'000, 1.0);
    const PauseCase& c = GetParam();
    // Only the interval is set. With 40 ms a pause of 300 ms ends the read at 3 bytes, with 1000
    // ms a pause of 30 ms joins both bursts into 6, and 0 means no interval at all, so the read
    // waits for all 6.
    set_timeouts({c.interval, 0, 0, 0, 0});
    const Bytes bytes = pattern(6);
    send({bytes.begin(), bytes.begin() + 3}, 0.010);
    send({bytes.begin() + 3, bytes.end()}, std::chrono::duration<double>(c.pause).count());
    const ScriptedRead r = read_line(port_.get(), 6);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, pattern(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedPause, ::testing::ValuesIn(pause_cases()), CaseName());

TEST_F(ScriptedPort, QueueHoldsWhatHasArrivedAndPurgeLeavesWhatIsToCome)
{
    set_timeouts(kAtOnce);
    // Taken before the send, so the real arrival cannot be earlier than this value.
    const double due = clock_ms() + 2000;
    send(pattern(5));
    send(pattern(4), 2.0);
    EXPECT_EQ(queued(port_.get()), 5u);
    ASSERT_TRUE(PurgeComm(port_.get(), PURGE_RXCLEAR));
    EXPECT_EQ(queued(port_.get()), 0u);
    // The purge dropped the five bytes that had arrived; the four still on their way count as
    // unread.
    EXPECT_EQ(line_->Unread(), 4u);
    // The upper bound ends the loop if the bytes never come. The time check below would then still
    // pass, but the comparison of the bytes would fail.
    while (queued(port_.get()) == 0 && clock_ms() < due + 2000) {
    }
    EXPECT_GE(clock_ms(), due);
    EXPECT_EQ(read_line(port_.get(), 10).bytes, pattern(4));
}

TEST_F(ScriptedPort, WritesAreRecordedAndTheScriptCanAnswerThem)
{
    set_timeouts(kAtOnce);
    line_->OnWrite([](ScriptedLine& line, std::span<const BYTE> written) {
        // Answers 'D' alone, so the second write leaves the queue as it was. The 0x00 in the
        // answer shows that a zero byte is carried as data and does not end it.
        if (written.size() == 1 && written[0] == 'D')
            line.Send(Bytes{0x00, 0x41});
    });
    const BYTE request[] = {'D', 7};
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(port_.get(), &request[0], 1, &n, nullptr));
    EXPECT_EQ(n, 1u);
    // The answer has no delay, so it is already queued when WriteFile returns.
    EXPECT_EQ(queued(port_.get()), 2u);
    ASSERT_TRUE(WriteFile(port_.get(), &request[1], 1, &n, nullptr));
    EXPECT_EQ(line_->Written(), (Bytes{'D', 7}));
    EXPECT_EQ(read_line(port_.get(), 10).bytes, (Bytes{0x00, 0x41}));
}

// Shared between the test and its worker thread. The test reads result only after ended_within has
// reported that the thread is done.
struct BlockedRead {
    HANDLE port;
    ScriptedRead result;
};

UINT read_uptime_body(LPVOID param)
{
    auto* r = static_cast<BlockedRead*>(param);
    r->result = read_line(r->port, 22);
    return 0;
}

TEST_F(ScriptedPort, ReadStarvedOfBytesIsAbandonedByCancelSynchronousIo)
{
    set_timeouts(kReaderTimeouts); // no byte, so the interval never starts
    BlockedRead r{port_.get(), {}};
    // Declared after r and therefore destroyed before it, as the thread writes into r.
    Worker worker(read_uptime_body, &r);
    worker.start();
    // The read must still be blocked here; otherwise the cancel would have nothing to abandon.
    ASSERT_FALSE(worker.ended_within(100));
    EXPECT_TRUE(line_->Starved());
    CancelSynchronousIo(worker.handle());
    ASSERT_TRUE(worker.ended_within(1000));
    EXPECT_FALSE(r.result.ok);
    EXPECT_EQ(r.result.error, ERROR_OPERATION_ABORTED);
}

struct EndCase {
    const char* name;
    bool vanish;
};

class EndOfScript : public ScriptedPort, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfScript, IsASilentLineOrAVanishedDevice)
{
    set_timeouts(kAtOnce);
    // Set before any byte is sent: the device vanishes only once the script has been read to its
    // end, so the three bytes below still arrive.
    if (GetParam().vanish)
        line_->VanishWhenDone();
    send(pattern(3));
    EXPECT_FALSE(line_->Starved());
    EXPECT_EQ(read_line(port_.get(), 3).bytes, pattern(3)); // the last bytes are read before the end

    const double start = clock_ms();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(queued(port_.get()), GetParam().vanish ? kMaxDword : 0u);
    // Twenty waits of 50 ms would make 1000 ms, about 100 ms of real time. The bound of 600 leaves
    // room for queries that answer at once, such as one straight after a read.
    EXPECT_GE(clock_ms() - start, 600.0); // as an idle query waits, 50 ms of the clock, not a spin
    EXPECT_TRUE(line_->Starved());

    // With kAtOnce a silent line gives a successful read of no bytes, while a vanished device
    // makes the read itself fail.
    const ScriptedRead r = read_line(port_.get(), 3);
    const BYTE byte = 0x20;
    DWORD n = 0;
    DCB dcb = plain_dcb();
    if (GetParam().vanish) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, ERROR_NOT_READY);
        EXPECT_FALSE(WriteFile(port_.get(), &byte, 1, &n, nullptr));
        EXPECT_FALSE(SetCommState(port_.get(), &dcb));
        EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    } else {
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_TRUE(WriteFile(port_.get(), &byte, 1, &n, nullptr));
        EXPECT_TRUE(SetCommState(port_.get(), &dcb));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EndOfScript, ::testing::Values(EndCase{"silent", false}, EndCase{"vanished", true}),
                         CaseName());

// The scripted port must check a DCB as a real device does, so code tested against it does not get
// away with settings that hardware would refuse.
TEST_F(ScriptedPort, SettingsAreRefusedAsByADeviceAndKeptAsApplied)
{
    DCB fresh{};
    ASSERT_TRUE(GetCommState(port_.get(), &fresh));
    EXPECT_EQ(fresh.BaudRate, 9600u);
    EXPECT_EQ(fresh.ByteSize, 8);
    DCB bad = plain_dcb();
    bad.ByteSize = 9;
    EXPECT_FALSE(SetCommState(port_.get(), &bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DCB good = plain_dcb(57600);
    ASSERT_TRUE(SetCommState(port_.get(), &good));
    DCB now{};
    ASSERT_TRUE(GetCommState(port_.get(), &now));
    // Both sides began as DCB{}, so a comparison of raw bytes is meaningful.
    EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0);
}

TEST_F(ScriptedPort, OneOpenPortPerLineAndEveryHandleIsGivenBack)
{
    // Includes the fixture's own port. The later check for open - 1 also proves that the two
    // refused opens left no handle behind.
    const std::size_t open = nobrel::platform::OpenHandleCount();
    EXPECT_EQ(nobrel::platform::OpenScriptedPort(line_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(nobrel::platform::OpenScriptedPort(nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // close() resets the wrapper to INVALID_HANDLE_VALUE, so the old value is saved to show that a
    // query on a closed handle is refused.
    const HANDLE closed = port_.get();
    port_.close();
    EXPECT_EQ(nobrel::platform::OpenHandleCount(), open - 1);
    DWORD errors = 0;
    COMSTAT stat{};
    EXPECT_FALSE(ClearCommError(closed, &errors, &stat));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Closing the first port released the line, so the same script can be opened again.
    port_.reset(nobrel::platform::OpenScriptedPort(line_));
    EXPECT_TRUE(port_.valid());
}

} // namespace
} // namespace serial_test
