// Random noise on the line, mixed with valid frames: the station keeps up and
// every frame that starts where the reader expects a lead byte is decoded.
#include "station_fixture.h"

#include "telemetry_decoder.h"

#include "clock.h"

#include "phtsim/frames.h"
#include "phtsim/script.h"

#include <QEventLoop>
#include <QTimer>

#include <cstring>
#include <functional>
#include <random>

using namespace std::chrono_literals;
using nobrel::test::Handoff;
using phtsim::Bytes;

namespace {

// A minute of line traffic at 38400 baud (3840 bytes a second) would keep CI
// busy for a minute; the same bytes go out in 20 s, at three times the rate.
constexpr std::chrono::seconds kDuration{20};
constexpr std::size_t kBytesPerSecond = 3 * 3840;
constexpr std::chrono::milliseconds kStep{10};
constexpr std::size_t kStepBytes = kBytesPerSecond * kStep.count() / 1000;
// Any frame begun inside the noise has ended within this many bytes (lead,
// length, longest payload), so after that many bytes without a lead byte the
// reader expects one.
constexpr std::size_t kResync = 3 + 1024 + 64;

struct ExpectedFrame {
    Bytes payload;
    std::function<void(const TelemetryRecord&)> check;
};

// The line: noise with and without lead bytes, paced in steps, with frames
// put after a resynchronisation and others where the noise leaves them.
class NoisyPass {
public:
    explicit NoisyPass(std::uint32_t seed) : m_random(seed) {}

    void Build(std::size_t total)
    {
        while (m_bytes < total) {
            Noise(Pick(1, 8) * kStepBytes, false);
            if (Pick(0, 3) == 0)
                Frame(false); // no promise: the noise may have left the reader inside a frame
            Noise(kResync, true);
            Frame(true);
        }
        Noise(kResync, true);
        m_script.Send(phtsim::UptimeFrame(std::string("123:04:05:06")));
    }

    const phtsim::Script& Script() const { return m_script; }
    const std::vector<ExpectedFrame>& Expected() const { return m_expected; }
    std::size_t Size() const { return m_bytes; }

private:
    std::size_t Pick(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(m_random);
    }

    void Noise(std::size_t count, bool withoutLeads)
    {
        for (std::size_t done = 0; done < count; done += kStepBytes) {
            m_script.Noise(std::min(kStepBytes, count - done), static_cast<std::uint32_t>(m_random()), withoutLeads);
            m_script.Pause(kStep);
        }
        m_bytes += count;
    }

    // One write, so that no pause of the line falls inside the frame; the
    // pause after it keeps the line at its rate.
    void Frame(bool expected)
    {
        const auto value = static_cast<std::int32_t>(m_random());
        ExpectedFrame f;
        Bytes frame;
        switch (Pick(0, 2)) {
        case 0:
            frame = phtsim::MainVoltageFrame(value);
            f.check = [value](const TelemetryRecord& r) { EXPECT_EQ(r.nMainVoltage, value); };
            break;
        case 1: {
            const phtsim::SunSensors s{value, value ^ 1, value ^ 2, value ^ 3, value ^ 4};
            frame = phtsim::SunSensorsFrame(s);
            f.check = [value](const TelemetryRecord& r) { EXPECT_EQ(r.nMinusY, value ^ 4); };
            break;
        }
        default: { // the longest payload there is
            Bytes payload(1024, static_cast<std::uint8_t>(value));
            payload[0] = 3; // images available
            frame = phtsim::TelemetryFrame(payload);
            const std::int32_t count = payload[1];
            f.check = [count](const TelemetryRecord& r) { EXPECT_EQ(r.nImagesAvailable, count); };
        }
        }
        f.payload.assign(frame.begin() + 3, frame.end());
        m_script.Send(frame).Pause(std::chrono::milliseconds(frame.size() * 1000 / kBytesPerSecond));
        m_bytes += frame.size();
        if (expected)
            m_expected.push_back(std::move(f));
    }

    std::mt19937 m_random;
    phtsim::Script m_script;
    std::vector<ExpectedFrame> m_expected;
    std::size_t m_bytes = 0;
};

// A real event loop, as the program runs one: a posted hand-off wakes it at
// once, where polling for events would cap the hand-offs at the polling rate.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    QTimer check;
    const auto end = std::chrono::steady_clock::now() + timeout;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || std::chrono::steady_clock::now() > end)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    return done();
}

class Noise : public nobrel::test::StationTest {};

} // namespace

TEST_F(Noise, EveryFrameAfterAResynchronisationIsDecoded)
{
    NoisyPass pass(20261222);
    pass.Build(kBytesPerSecond * kDuration.count());
    // A second of the station's clock outlasts the test, so no wait ends on a
    // second that ticks over between two bytes of one frame: bytes alone decide.
    nobrel::platform::SetTestClock(1'000'000'000, 0.01);
    OpenStation();
    ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
    m_pDoc->StartReader();
    m_pht->Play(pass.Script());

    auto uptime = [&] {
        Inside(*m_pDoc).m_csRx.Lock();
        const CString s = Inside(*m_pDoc).m_strUptime;
        Inside(*m_pDoc).m_csRx.Unlock();
        return s;
    };
    // The uptime frame is the last item: once it is in, the reader has taken everything.
    ASSERT_TRUE(RunUntil([&] { return uptime() == "123:04:05:06"; }, kDuration * 4))
        << m_pht->PendingBytes() << " bytes not yet sent";
    EXPECT_EQ(m_boxes.Count(), 0u);

    const std::vector<Handoff>& handoffs = m_consumer->m_handoffs;
    std::size_t matched = 0;
    auto at = handoffs.begin();
    for (const ExpectedFrame& f : pass.Expected()) {
        at = std::find_if(at, handoffs.end(),
                          [&](const Handoff& h) { return h.message == WM_DOWNLINK_TELEMETRY && h.bytes == f.payload; });
        if (at == handoffs.end())
            break;
        TelemetryRecord record;
        std::memset(&record, 0, sizeof record);
        DecodeTelemetryFrame(at->bytes.data(), static_cast<DWORD>(at->bytes.size()), record);
        f.check(record);
        ++matched;
        ++at;
    }
    EXPECT_EQ(matched, pass.Expected().size()) << "of " << handoffs.size() << " hand-offs";
    EXPECT_GT(handoffs.size(), pass.Size() / 2); // the noise went through too, nearly all of it as stray bytes
}
