// The line as the document keeps it: a device that goes and comes back is
// opened again by itself, each loss is told once, and the reader's counts.
#include "station_fixture.h"

#include "replug_line.h"
#include "stderr_capture.h"

#include "clock.h"

#include "phtsim/frames.h"

#include <filesystem>

using namespace std::chrono_literals;
using nobrel::test::Handoff;
using nobrel::test::PumpUntil;

namespace {

// The frame's timer calls KeepLineUp once a second; here the clock runs ten
// times as fast and the test calls it at every turn of its event loop.
class Link : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        nobrel::platform::SetTestClock(2'000'000'000, 10.0);
    }
    void Open(const std::string& strMore = "[Link]\nReconnectSeconds=1\n")
    {
        OpenStation(m_line.Path(), strMore);
        ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
        m_pDoc->StartReader();
    }
    bool KeepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s)
    {
        return PumpUntil(
            [&] {
                m_pDoc->KeepLineUp();
                return done();
            },
            timeout);
    }
    // One frame through the line now behind the link, taken by the window.
    void FrameGetsThrough(BYTE nResets)
    {
        const std::size_t before = m_consumer->m_handoffs.size();
        m_line.Pht().Send(phtsim::ResetCountFrame(nResets));
        ASSERT_TRUE(WaitForHandoffs(before + 1));
        EXPECT_EQ(m_consumer->m_handoffs.back(), (Handoff{WM_DOWNLINK_TELEMETRY, {14, nResets}}));
    }
    LinkState State() const { return Inside(*m_pDoc).m_link.State(); }

    nobrel::test::ReplugLine m_line;
};

TEST_F(Link, AReplugGivesOneBoxAndTheLineComesBackUnderTheSameName)
{
    nobrel::test::StderrCapture stderrText;
    Open();
    const std::string first = Inside(*m_pDoc).m_link.ShortName();
    EXPECT_EQ("/dev/" + first, std::filesystem::canonical(m_line.Path()).string()); // pts/N
    FrameGetsThrough(1);

    m_line.Pull();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_WAITING && m_boxes.Count() == 1; })) << stderrText.Text();
    const std::time_t since = Inside(*m_pDoc).m_link.Since().GetTime();
    EXPECT_LE(CTime::GetCurrentTime().GetTime() - since, 2); // the time of the loss, give or take a loaded second
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", std::gmtime(&since));
    EXPECT_EQ(Inside(*m_pDoc).m_link.StateText(), std::string("waiting for the device since ") + clock + " UTC");
    EXPECT_EQ(Inside(*m_pDoc).m_link.PaneText().rfind(first + " no line for ", 0), 0u)
        << Inside(*m_pDoc).m_link.PaneText();
    // Tries every second of the clock, each one quiet.
    const CTime pulled = CTime::GetCurrentTime();
    ASSERT_TRUE(KeepUntil([&] { return CTime::GetCurrentTime() - pulled >= 4; }));
    EXPECT_EQ(State(), LINK_WAITING);
    EXPECT_EQ(Inside(*m_pDoc).m_link.Why(), "no such device");

    m_line.PlugIn();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_OPEN; }));
    FrameGetsThrough(2);
    EXPECT_NE(Inside(*m_pDoc).m_link.ShortName(), first); // another device behind the same name
    EXPECT_EQ(Inside(*m_pDoc).m_link.Why(), "");

    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0],
              (nobrel::test::ShownBox{"Error Reading Port!!!", "Communications Error", MB_ICONERROR, true}));
    const std::string prefix = "nobrel: " + m_line.Path() + ": ";
    EXPECT_EQ(stderrText.Count(prefix + "the device has gone (unplugged, or its far end closed)\n"), 1u)
        << stderrText.Text();
    EXPECT_EQ(stderrText.Count(prefix + "no such device\n"), 1u) << stderrText.Text();
    EXPECT_EQ(stderrText.Count(prefix + "the line is back\n"), 1u);
}

// The clock stands still at each reading, so that the ages are exact.
TEST_F(Link, ThePaneTellsAQuietLineAndALostOneWithTheirAge)
{
    Open();
    m_line.Pht().Send(phtsim::UptimeFrame(std::string("001:02:03:04"))); // taken by the reader itself
    ASSERT_TRUE(KeepUntil([&] { return Inside(*m_pDoc).m_link.Counts().n[LINK_UPTIME] == 1; }));
    const std::string name = Inside(*m_pDoc).m_link.ShortName();
    const std::time_t heard = Inside(*m_pDoc).m_link.Counts().timeLastFrame;
    const struct {
        std::time_t after;
        std::string pane;
    } quiet[] = {{30, name},
                 {31, name + " quiet for 31 s"},
                 {185, name + " quiet for 3 min"},
                 {2 * 3600 + 5, name + " quiet for 2 h"},
                 {3 * 86400, name + " quiet for 3 days"}};
    for (const auto& c : quiet) {
        nobrel::platform::SetTestClock(heard + c.after, 0.0);
        EXPECT_EQ(Inside(*m_pDoc).m_link.PaneText(), c.pane) << c.after;
    }

    nobrel::platform::SetTestClock(heard + 10, 10.0);
    m_line.Pull();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_WAITING && m_boxes.Count() == 1; }));
    const std::time_t lost = Inside(*m_pDoc).m_link.Since().GetTime();
    nobrel::platform::SetTestClock(lost + 45, 0.0);
    EXPECT_EQ(Inside(*m_pDoc).m_link.PaneText(), name + " no line for 45 s");
    nobrel::platform::SetTestClock(lost + 600, 0.0);
    EXPECT_EQ(Inside(*m_pDoc).m_link.PaneText(), name + " no line for 10 min");
}

TEST_F(Link, ALossDuringARunningReadIsToldOnceToo)
{
    Open();
    m_line.Pht().Send({0x55}); // the 22-byte read of an uptime frame is waiting when the line goes
    ASSERT_TRUE(m_line.Pht().WaitIdle());
    Sleep(20);
    m_line.Pull();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_WAITING && m_boxes.Count() >= 1; }));
    m_line.PlugIn();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_OPEN; }));
    FrameGetsThrough(3);
    EXPECT_EQ(m_boxes.Count(), 1u);
}

TEST_F(Link, NoTriesWhenReconnectingIsOffOrACommandHasThePort)
{
    Open("[Link]\nReconnectSeconds=0\n");
    m_line.Pull();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_WAITING; }));
    m_line.PlugIn();
    const CTime back = CTime::GetCurrentTime();
    ASSERT_TRUE(KeepUntil([&] { return CTime::GetCurrentTime() - back >= 5; }));
    EXPECT_EQ(State(), LINK_WAITING);

    // With the reader stopped (as the commands that use the port stop it) nothing is tried either.
    Inside(*m_pDoc).m_link.m_nReconnectSeconds = 1;
    m_pDoc->StopReader();
    const HANDLE hComm = Inside(*m_pDoc).m_hComm;
    ASSERT_TRUE(KeepUntil([&] { return CTime::GetCurrentTime() - back >= 8; }));
    EXPECT_EQ(Inside(*m_pDoc).m_hComm, hComm);
    EXPECT_EQ(Inside(*m_pDoc).m_pReaderThread, nullptr);
    m_pDoc->StartReader();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_OPEN; }));
    FrameGetsThrough(4);
}

// Between tries a look for the device: one that appears is taken at once,
// not at the next try a minute on.
TEST_F(Link, ADeviceThatAppearsIsTakenWithoutWaitingForTheNextTry)
{
    Open("[Link]\nReconnectSeconds=60\n");
    m_line.Pull();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_WAITING && Inside(*m_pDoc).m_link.Why() == "no such device"; }));
    const CTime missing = CTime::GetCurrentTime();
    m_line.PlugIn();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_OPEN; }));
    EXPECT_LT(CTime::GetCurrentTime() - missing, 10);
    FrameGetsThrough(7);
}

struct ReconnectSetting {
    const char* text; // the [Link] section as written by hand; empty for none
    int nSeconds;
};

class ReconnectSettings : public nobrel::test::StationTest, public ::testing::WithParamInterface<ReconnectSetting> {};

TEST_P(ReconnectSettings, ReadAsWrittenOrTheirDefault)
{
    OpenStation(m_pht->SlavePath(), GetParam().text);
    EXPECT_EQ(Inside(*m_pDoc).m_link.m_nReconnectSeconds, GetParam().nSeconds);
}

INSTANTIATE_TEST_SUITE_P(Table, ReconnectSettings,
                         ::testing::Values(ReconnectSetting{"", 2}, ReconnectSetting{"[Link]\nReconnectSeconds=5\n", 5},
                                           ReconnectSetting{"[Link]\nReconnectSeconds=0\n", 0},
                                           ReconnectSetting{"[Link]\nReconnectSeconds=-3\n", 2},
                                           ReconnectSetting{"[Link]\nReconnectSeconds=soon\n", 2},
                                           ReconnectSetting{"[Link]\nReconnectSeconds=4294967295\n", 2}));

// A port that cannot be opened at the start is tried again, quietly, and
// says why on standard error once per cause.
TEST_F(Link, APortMissingAtTheStartIsOpenedOnceItIsThere)
{
    nobrel::test::StderrCapture stderrText;
    m_line.Pull();
    OpenStation(m_line.Path(), "[Link]\nReconnectSeconds=1\n");
    EXPECT_EQ(Inside(*m_pDoc).m_bPortReady, 0);
    EXPECT_EQ(m_boxes.Captions(), std::vector<std::string>{"Port Unavailable"});
    EXPECT_EQ(Inside(*m_pDoc).m_link.PaneText().rfind("usb-PHT-if00-port0 no line for ", 0), 0u);
    m_pDoc->StartReader();
    const CTime start = CTime::GetCurrentTime();
    ASSERT_TRUE(KeepUntil([&] { return CTime::GetCurrentTime() - start >= 3; }));
    m_line.PlugIn();
    ASSERT_TRUE(KeepUntil([&] { return State() == LINK_OPEN; }));
    EXPECT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
    FrameGetsThrough(5);
    EXPECT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(stderrText.Count("nobrel: " + m_line.Path() + ": no such device\n"), 1u) << stderrText.Text();
}

// What the reader counts of a known stream: whole uptime frames, stray bytes,
// frames too long for the buffers, and frames cut short.
TEST_F(Link, TheReaderCountsWhatItHears)
{
    Open();
    phtsim::Terminal& pht = m_line.Pht();
    const phtsim::Bytes uptime = phtsim::UptimeFrame(std::string("012:04:33:51"));
    pht.Send(uptime);
    pht.Send({0x41, 0x42, 0x43});                                // three stray bytes
    pht.Send({0x05, 0x01, 0x04});                                // 1025 bytes long: dropped at once
    pht.Send(phtsim::ResetCountFrame(6));                        // taken whole
    pht.Send(phtsim::Bytes(uptime.begin(), uptime.begin() + 9)); // an uptime frame cut short
    ASSERT_TRUE(WaitForHandoffs(4));
    Sleep(100);
    pht.Send({0x05, 0x02}); // its length never completes: dropped a second later, its 0x02 then a stray byte
    ASSERT_TRUE(PumpUntil([&] { return Inside(*m_pDoc).m_link.Counts().n[LINK_SHORT] == 2; }));
    pht.Send(uptime);
    ASSERT_TRUE(PumpUntil([&] { return Inside(*m_pDoc).m_link.Counts().n[LINK_UPTIME] == 2; }));
    const LinkCounts counts = Inside(*m_pDoc).m_link.Counts();
    EXPECT_EQ(counts.n[LINK_STRAY], 4u);
    EXPECT_EQ(counts.n[LINK_OVERSIZED], 1u);
    EXPECT_EQ(counts.n[LINK_SHORT], 2u);
    EXPECT_GE(counts.timeLastFrame, CTime::GetCurrentTime().GetTime() - 1);
}

} // namespace
