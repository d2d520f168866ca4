// A thousand stops and starts of the reader, each catching it in another
// state: nothing of it stays behind, and every hand-off is taken once.
#include "station_fixture.h"

#include "phtsim/frames.h"

using namespace std::chrono_literals;

namespace {

enum class Caught { Polling, WaitingForAcknowledgement, InABlockedRead, AfterAFrame };
constexpr Caught kStates[] = {Caught::Polling, Caught::WaitingForAcknowledgement, Caught::InABlockedRead,
                              Caught::AfterAFrame};

class ReaderCycles : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        OpenStation();
        ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
    }

    // One start and stop with the reader caught in the given state.
    void Cycle(Caught state)
    {
        const std::size_t before = m_consumer->m_handoffs.size();
        m_consumer->m_bAutoAcknowledge = state != Caught::WaitingForAcknowledgement;
        m_pDoc->StartReader();
        switch (state) {
        case Caught::Polling:
            break;
        case Caught::WaitingForAcknowledgement:
            m_pht->Send({0x41});
            for (int i = 0; i < 2000 && Inside(*m_pDoc).m_bFramePending != 1; ++i)
                Sleep(1);
            ASSERT_EQ(Inside(*m_pDoc).m_bFramePending, 1);
            break;
        case Caught::InABlockedRead:
            m_pht->Send({0x55}); // the 22-byte read that follows gets nothing
            ASSERT_TRUE(m_pht->WaitIdle());
            Sleep(2);
            break;
        case Caught::AfterAFrame:
            m_pht->Send(phtsim::ResetCountFrame(7));
            ASSERT_TRUE(WaitForHandoffs(before + 1));
            break;
        }
        m_pDoc->StopReader();
        ASSERT_EQ(Inside(*m_pDoc).m_pReaderThread, nullptr);
        // The port is the caller's now: a lead byte the reader had no time to take is not left to the next.
        PurgeComm(Inside(*m_pDoc).m_hComm, PURGE_RXCLEAR);
        if (state == Caught::WaitingForAcknowledgement) { // posted before the stop, taken after it
            ASSERT_TRUE(WaitForHandoffs(before + 1));
        }
    }
};

} // namespace

TEST_F(ReaderCycles, AThousandStopsAndStartsLeaveNothingBehind)
{
    for (Caught state : kStates) // the first of each brings up what stays for good (event dispatch, ...)
        Cycle(state);
    const nobrel::test::Footprint start = nobrel::test::MeasureFootprint();
    const std::size_t handoffs = m_consumer->m_handoffs.size();

    for (int i = 0; i < 1000; ++i) {
        Cycle(kStates[i % 4]);
        if (HasFatalFailure())
            FAIL() << "at cycle " << i;
    }

    // Each hand-off exactly once: one stray byte and one frame in every four cycles.
    nobrel::test::PumpFor(50ms);
    const std::vector<nobrel::test::Handoff> taken(m_consumer->m_handoffs.begin() + static_cast<long>(handoffs),
                                                   m_consumer->m_handoffs.end());
    ASSERT_EQ(taken.size(), 500u);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), nobrel::test::Handoff{WM_DOWNLINK_RAW, {0x41}}), 250);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), nobrel::test::Handoff{WM_DOWNLINK_TELEMETRY, {14, 7}}), 250);
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(Inside(*m_pDoc).m_strUptime, "Uptime is <unknown>"); // the blocked reads were abandoned, not completed
    EXPECT_EQ(nobrel::test::MeasureFootprint(), start);
}
