// A hundred times the device goes and comes back at the same name as
// another device: each time the station opens it again by itself, tells the
// loss once, and nothing of the old line stays behind.
#include "station_fixture.h"

#include "replug_line.h"

#include "clock.h"

#include "phtsim/frames.h"

using namespace std::chrono_literals;

namespace {

class LinkCycles : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
        OpenStation(m_line.Path(), "[Link]\nReconnectSeconds=1\n");
        ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
        m_pDoc->StartReader();
    }
    // The frame's timer, at every turn of the loop.
    bool KeepUntil(LinkState state)
    {
        return nobrel::test::PumpUntil([&] {
            m_pDoc->KeepLineUp();
            return Inside(*m_pDoc).m_link.State() == state;
        });
    }
    void Cycle(int n)
    {
        m_line.Pull();
        ASSERT_TRUE(KeepUntil(LINK_WAITING));
        m_line.PlugIn();
        ASSERT_TRUE(KeepUntil(LINK_OPEN));
        const std::size_t before = m_consumer->m_handoffs.size();
        m_line.Pht().Send(phtsim::ResetCountFrame(static_cast<BYTE>(n)));
        ASSERT_TRUE(WaitForHandoffs(before + 1));
    }

    nobrel::test::ReplugLine m_line;
};

TEST_F(LinkCycles, AHundredReplugsLeaveNothingBehind)
{
    Cycle(0); // brings up what stays for good
    const nobrel::test::Footprint start = nobrel::test::MeasureFootprint();
    for (int i = 1; i <= 100; ++i) {
        Cycle(i);
        if (HasFatalFailure())
            FAIL() << "at cycle " << i;
    }
    EXPECT_EQ(m_boxes.Count(), 101u);
    for (const nobrel::test::ShownBox& box : m_boxes.Shown())
        EXPECT_EQ(box.text, "Error Reading Port!!!");
    EXPECT_EQ(m_consumer->m_handoffs.size(), 101u);
    EXPECT_EQ(m_consumer->m_handoffs.back(), (nobrel::test::Handoff{WM_DOWNLINK_TELEMETRY, {14, 100}}));
    EXPECT_EQ(nobrel::test::MeasureFootprint(), start);
}

} // namespace
