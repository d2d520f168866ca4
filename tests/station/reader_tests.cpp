// The downlink reader on a pseudo-terminal: framing, hand-offs, stopping.
#include "station_fixture.h"

#include "clock.h"
#include "line_capture.h"
#include "line_frame_sink.h"

#include "phtsim/frames.h"
#include "phtsim/script.h"

#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using nobrel::test::Handoff;
using phtsim::Bytes;

namespace {

class Reader : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        OpenStation();
        ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
    }
    CString Uptime()
    {
        Inside(*m_pDoc).m_csRx.Lock();
        CString s = Inside(*m_pDoc).m_strUptime;
        Inside(*m_pDoc).m_csRx.Unlock();
        return s;
    }
    std::vector<Handoff>& Handoffs() { return m_consumer->m_handoffs; }
    // Bytes in the station's receive queue, asked from the test's thread.
    DWORD Queued()
    {
        DWORD dwErrors = 0;
        COMSTAT stat{};
        return ClearCommError(Inside(*m_pDoc).m_hComm, &dwErrors, &stat) ? stat.cbInQue : 0;
    }
};

Handoff Raw(BYTE b)
{
    return {WM_DOWNLINK_RAW, {b}};
}
Handoff Telemetry(Bytes payload)
{
    return {WM_DOWNLINK_TELEMETRY, std::move(payload)};
}

// Watches the bytes the port takes in from the device, on the reader's thread:
// when the wait for a frame's length takes in the length, the reader is told
// to stop, as StopReader would while it waits. (The read of the length takes
// the bytes from the port's queue, touching the device no more, so a stop
// cannot be placed between that read and the hand-off from here.)
class StopInTheLengthWait : public nobrel::platform::LineCapture {
public:
    explicit StopInTheLengthWait(nobrel::test::TestStation& doc) : m_doc(doc) {}
    void OnReceived(const BYTE* data, std::size_t size, std::chrono::steady_clock::time_point) override
    {
        if (Bytes(data, data + size) == Bytes{0x00, 0x00}) {
            Inside(m_doc).m_bFramePending = 0;
            Inside(m_doc).m_bReaderRun = 0;
        }
    }

private:
    nobrel::test::TestStation& m_doc;
};

// Takes the frames the reader hands in for sharing, from the reader's thread.
class RecordingSink : public CLineFrameSink {
public:
    struct Frame {
        LineFrameKind kind;
        Bytes bytes;
        std::chrono::system_clock::time_point arrived;
    };
    bool IsSharing() const override { return m_bSharing.load(); }
    void ShareFrame(LineFrameKind kind, const BYTE* pBytes, DWORD nBytes,
                    std::chrono::system_clock::time_point arrived) override
    {
        std::lock_guard guard(m_lock);
        m_frames.push_back({kind, Bytes(pBytes, pBytes + nBytes), arrived});
    }
    std::vector<Frame> Frames() const
    {
        std::lock_guard guard(m_lock);
        return m_frames;
    }
    std::atomic<bool> m_bSharing{true};

private:
    mutable std::mutex m_lock;
    std::vector<Frame> m_frames;
};

} // namespace

// Telemetry is handed in once the view has taken the frame, uptime as the
// reader applies it, stray bytes never; nothing while sharing is off.
TEST_F(Reader, SharesEachFrameOnceTheViewHasItAndNoStrayByte)
{
    RecordingSink sink;
    nobrel::test::TestStation::s_pLineFrameSink = &sink;
    const std::unique_ptr<RecordingSink, void (*)(RecordingSink*)> unset(
        &sink, [](RecordingSink*) { nobrel::test::TestStation::s_pLineFrameSink = nullptr; });
    m_consumer->m_bAutoAcknowledge = false;
    m_pDoc->StartReader();
    const auto before = std::chrono::system_clock::now();
    const Bytes uptime = phtsim::UptimeFrame(std::string("012:04:33:51"));
    m_pht->Send(phtsim::MainVoltageFrame(7421));
    m_pht->Send({0x41});
    m_pht->Send(uptime);
    ASSERT_TRUE(WaitForHandoffs(1));
    nobrel::test::PumpFor(50ms);
    EXPECT_TRUE(sink.Frames().empty()); // the view has not taken it yet
    m_consumer->Acknowledge();
    ASSERT_TRUE(WaitForHandoffs(2));
    m_consumer->Acknowledge();
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return sink.Frames().size() == 2; }));
    const auto after = std::chrono::system_clock::now();
    const std::vector<RecordingSink::Frame> frames = sink.Frames();
    EXPECT_EQ(frames[0].kind, LINE_FRAME_TELEMETRY);
    EXPECT_EQ(frames[0].bytes, (Bytes{2, 0xFD, 0x1C, 0, 0}));
    EXPECT_EQ(frames[1].kind, LINE_FRAME_UPTIME);
    EXPECT_EQ(frames[1].bytes, uptime);
    for (const RecordingSink::Frame& f : frames) {
        EXPECT_GE(f.arrived, before);
        EXPECT_LE(f.arrived, after);
    }

    sink.m_bSharing = false;
    m_consumer->m_bAutoAcknowledge = true;
    m_pht->Send(phtsim::MainVoltageFrame(7422));
    m_pht->Send(phtsim::UptimeFrame(std::string("012:04:33:52")));
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return Uptime() == "012:04:33:52" && Handoffs().size() == 3; }));
    nobrel::test::PumpFor(50ms);
    EXPECT_EQ(sink.Frames().size(), 2u);
    m_pDoc->StopReader();
}

TEST_F(Reader, SplitsFramesStrayBytesAndUptime)
{
    m_pDoc->StartReader();
    phtsim::Script script;
    script
        .Send(phtsim::TelemetryFrame(Bytes{}))                           // L = 0
        .Send({0x41})                                                    // stray
        .Send(phtsim::MainVoltageFrame(7421))                            // kind 2
        .Send(phtsim::UptimeFrame(std::string("012:04:33:51\0xyz", 16))) // text with a zero byte
        .Send({0xFE});
    m_pht->Play(script);
    ASSERT_TRUE(WaitForHandoffs(4));
    nobrel::test::PumpFor(50ms);
    const std::vector<Handoff> expected = {Telemetry({}), Raw(0x41), Telemetry({2, 0xFD, 0x1C, 0, 0}), Raw(0xFE)};
    EXPECT_EQ(Handoffs(), expected);
    EXPECT_EQ(Uptime(), "012:04:33:51");
}

TEST_F(Reader, EachHandoffIsAcknowledgedBeforeTheNextByteIsRead)
{
    m_consumer->m_bAutoAcknowledge = false;
    m_pDoc->StartReader();
    m_pht->Send({0x01, 0x02, 0x03});
    for (std::size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(WaitForHandoffs(n));
        nobrel::test::PumpFor(30ms); // no second hand-off without an acknowledgement
        ASSERT_EQ(Handoffs().size(), n);
        EXPECT_EQ(Handoffs().back(), Raw(static_cast<BYTE>(n)));
        m_consumer->Acknowledge();
    }
}

TEST_F(Reader, LeadByteWithNothingAfterIsDroppedWithinASecond)
{
    nobrel::platform::SetTestClock(1'000'000, 20.0); // a second in 50 ms
    m_pDoc->StartReader();
    m_pht->Send({0x05});
    nobrel::test::PumpFor(150ms); // three seconds of the station's clock
    m_pht->Send({0x07});
    ASSERT_TRUE(WaitForHandoffs(1));
    nobrel::test::PumpFor(30ms);
    EXPECT_EQ(Handoffs(), std::vector<Handoff>{Raw(0x07)});
}

// The clock stands still until the reader waits for the rest of a frame and
// has taken the wait's start; then it moves on by one second.
TEST_F(Reader, FrameWhoseRestIsMissingIsDroppedWhenTheSecondChanges)
{
    struct Case {
        const char* wait;
        Bytes sent;
        BYTE left; // queued while the reader waits; a stray byte once the frame is dropped
    };
    const Case cases[] = {{"length", {0x05, 0x01}, 0x01}, {"payload", {0x05, 0x02, 0x00, 0x07}, 0x07}};
    m_pDoc->StartReader();
    std::time_t now = 1'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        nobrel::platform::SetTestClock(now, 0);
        Handoffs().clear();
        m_pht->Send(c.sent);
        ASSERT_TRUE(m_pht->WaitIdle());
        ASSERT_TRUE(nobrel::test::PumpUntil([&] { return Queued() == 1; })); // the reader waits for more
        const unsigned long long readings = nobrel::platform::ClockReadings();
        ASSERT_TRUE(nobrel::test::PumpUntil([&] { return nobrel::platform::ClockReadings() > readings; }));
        nobrel::test::PumpFor(20ms);
        EXPECT_TRUE(Handoffs().empty());
        nobrel::platform::SetTestClock(now + 1, 0);
        ASSERT_TRUE(WaitForHandoffs(1, 2s));
        EXPECT_EQ(Handoffs(), std::vector<Handoff>{Raw(c.left)});
        now += 10;
    }
}

TEST_F(Reader, FrameWithoutPayloadIsNotHandedOffOnceTheReaderIsStopped)
{
    nobrel::platform::SetLineCapture(std::make_shared<StopInTheLengthWait>(*m_pDoc));
    nobrel::platform::SetTestClock(1'000'000, 0); // the length wait cannot time out
    m_pDoc->StartReader();
    const unsigned long long readings = nobrel::platform::ClockReadings();
    m_pht->Send({0x05});
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return nobrel::platform::ClockReadings() > readings; }));
    m_pht->Send({0x00, 0x00});
    const bool bStopped = nobrel::test::PumpUntil([&] { return Inside(*m_pDoc).m_bReaderRun == 0; });
    m_pDoc->StopReader();
    nobrel::platform::SetLineCapture(nullptr);
    ASSERT_TRUE(bStopped);
    nobrel::test::PumpFor(50ms);
    EXPECT_TRUE(Handoffs().empty());
    EXPECT_EQ(Inside(*m_pDoc).m_bFramePending, 0);
}

TEST_F(Reader, UptimeTextIsTheLastThirteenBytesOfItsFrame)
{
    m_pDoc->StartReader();
    m_pht->Send(phtsim::TelemetryFrame(Bytes(30, 0x41))); // leaves bytes behind the frame in the reader's buffer
    m_pht->Send(phtsim::UptimeFrame(std::string("123:04:05:06Z")));
    m_pht->Send({0x07});
    ASSERT_TRUE(WaitForHandoffs(2));
    EXPECT_EQ(Uptime(), "123:04:05:06Z");
}

TEST_F(Reader, UptimeFrameCutShortByAPauseIsLost)
{
    m_pDoc->StartReader();
    const Bytes frame = phtsim::UptimeFrame(std::string("001:02:03:04"));
    phtsim::Script script;
    script.Send(Bytes(frame.begin(), frame.begin() + 12)).Pause(60ms).Send(Bytes(frame.begin() + 12, frame.end()));
    m_pht->Play(script);
    ASSERT_TRUE(m_pht->WaitIdle());
    // The 11 bytes after the pause are read as lead bytes, each a stray byte.
    ASSERT_TRUE(WaitForHandoffs(11));
    EXPECT_EQ(Uptime(), "Uptime is <unknown>");
    EXPECT_EQ(Handoffs().front(), Raw(frame[12]));
}

// A pause three times the 5 ms between bytes that a read waits for ends the
// read inside the frame. A reader held up past the pause finds the frame
// whole, so the quickest of three tries counts.
TEST_F(Reader, FifteenMillisecondsOfQuietInsideAnUptimeFrameLoseIt)
{
    m_pDoc->StartReader();
    bool bLost = false;
    for (int nTry = 0; nTry < 3 && !bLost; ++nTry) {
        const std::string text = "00" + std::to_string(nTry) + ":02:03:04";
        const Bytes frame = phtsim::UptimeFrame(text);
        phtsim::Script script;
        script.Send(Bytes(frame.begin(), frame.begin() + 12)).Pause(15ms).Send(Bytes(frame.begin() + 12, frame.end()));
        m_pht->Play(script);
        m_pht->Send({0x07});
        ASSERT_TRUE(m_pht->WaitIdle());
        ASSERT_TRUE(nobrel::test::PumpUntil([&] { return !Handoffs().empty() && Handoffs().back() == Raw(0x07); }));
        bLost = Uptime() != text.c_str();
        Handoffs().clear();
    }
    EXPECT_TRUE(bLost);
}

TEST_F(Reader, OversizedFrameIsDroppedAndItsPayloadReadAsStrayBytes)
{
    m_pDoc->StartReader();
    Bytes payload(1025, 0x41);
    m_pht->Send(phtsim::TelemetryFrame(payload));
    m_pht->Send(phtsim::ResetCountFrame(-1));
    ASSERT_TRUE(WaitForHandoffs(1026));
    EXPECT_EQ(Handoffs().front(), Raw(0x41));
    EXPECT_EQ(Handoffs()[1024], Raw(0x41));
    EXPECT_EQ(Handoffs().back(), Telemetry({14, 0xFF}));
}

TEST_F(Reader, LongestFrameFitsTheBuffer)
{
    m_pDoc->StartReader();
    Bytes payload(1024, 0x10);
    payload[0] = 3;
    m_pht->Send(phtsim::TelemetryFrame(payload));
    ASSERT_TRUE(WaitForHandoffs(1));
    EXPECT_EQ(Handoffs().front(), Telemetry(payload));
}

TEST_F(Reader, StopWhileWaitingForAcknowledgementLeavesTheMessageToItsConsumer)
{
    m_pDoc->StartReader();
    m_pht->Send({0x33});
    // Not pumped: the hand-off is posted and waits in the queue.
    for (int i = 0; i < 2000 && Inside(*m_pDoc).m_bFramePending != 1; ++i)
        Sleep(1);
    ASSERT_EQ(Inside(*m_pDoc).m_bFramePending, 1);
    m_pDoc->StopReader();
    EXPECT_EQ(Inside(*m_pDoc).m_pReaderThread, nullptr);
    EXPECT_TRUE(Handoffs().empty());
    ASSERT_TRUE(WaitForHandoffs(1));
    EXPECT_EQ(Handoffs().front(), Raw(0x33));
}

TEST_F(Reader, StopAbandonsABlockedRead)
{
    m_pDoc->StartReader();
    m_pht->Send({0x55}); // the 22-byte read that follows gets nothing
    ASSERT_TRUE(m_pht->WaitIdle());
    Sleep(50);
    const auto start = std::chrono::steady_clock::now();
    m_pDoc->StopReader();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s); // a hang check, not a speed check
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Reader, StartTwiceRunsOneReader)
{
    const int before = nobrel::test::CountThreads();
    m_pDoc->StartReader();
    CWinThread* first = Inside(*m_pDoc).m_pReaderThread;
    m_pDoc->StartReader();
    EXPECT_EQ(Inside(*m_pDoc).m_pReaderThread, first);
    EXPECT_EQ(nobrel::test::CountThreads(), before + 1);
    m_pDoc->StopReader();
    EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 0);
    m_pDoc->StartReader();
    EXPECT_NE(Inside(*m_pDoc).m_pReaderThread, nullptr);
}

TEST_F(Reader, VanishedDeviceGivesOneErrorBoxAndACleanStop)
{
    m_pDoc->StartReader();
    m_pht->Send({0x55}); // a read is under way when the line goes
    ASSERT_TRUE(m_pht->WaitIdle());
    Sleep(20);
    m_pht->CloseLine();
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return m_boxes.Count() >= 1; }, 3s));
    nobrel::test::PumpFor(200ms);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0],
              (nobrel::test::ShownBox{"Error Reading Port!!!", "Communications Error", MB_ICONERROR, true}));
    m_pDoc->StopReader();
}
