// The telemetry graphs and the health panel reached from the View menu.
#include "app_fixture.h"

#include "graph_window.h"
#include "health_panel.h"
#include "history_panes.h"

#include "clock.h"

#include "phtsim/frames.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>

using namespace nobrel::test;

namespace {

class History : public AppTest {};

QDockWidget* HealthDock()
{
    return static_cast<QMainWindow*>(Frame()->GetWidget())->findChild<QDockWidget*>("HealthDock");
}

} // namespace

TEST_F(History, HealthPanelIsHiddenUntilShownAndItsVisibilityIsRemembered)
{
    ASSERT_NE(HealthDock(), nullptr);
    EXPECT_FALSE(HealthDock()->isVisible());
    Frame()->ExecuteCommand(ID_VIEW_HEALTH);
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_TRUE(HealthDock()->isVisible());
    EXPECT_TRUE(Frame()->FindMenuItem(ID_VIEW_HEALTH)->isChecked());
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Window", "HealthVisible", 0), 1u);
    Frame()->ExecuteCommand(ID_VIEW_HEALTH);
    EXPECT_FALSE(HealthDock()->isVisible());
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Window", "HealthVisible", 1), 0u);
}

// The clock stands still between the steps, moved by hand; the test ticks
// the view and the frame's look at the line itself.
TEST_F(History, OldValuesAreGreyedAndDatedAndThePaneSaysTheLineIsQuiet)
{
    using nobrel::history::kMainVoltage;
    constexpr std::time_t kHeard = 2'000'000'000; // 2033-05-18T03:33:20Z
    View()->KillTimer(1);
    nobrel::platform::SetTestClock(kHeard, 0.0);
    SendTelemetry({phtsim::MainVoltageFrame(7421)});
    View()->OnTimer(1);
    nobrel::history::HealthPanel* pHealth = Frame()->m_pHistoryPanes->Health();
    const QTreeWidgetItem* pItem = pHealth->List()->topLevelItem(kMainVoltage);
    CStatusBar& bar = Frame()->m_wndStatusBar;
    auto pane = [&] { return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_LINK)).str(); };
    const QColor green = nobrel::history::HealthPanel::Colour(nobrel::history::Level::Green);
    const struct {
        std::time_t after;
        const char* asOf; // empty: live
        const char* quiet;
    } steps[] = {{30, "", ""},
                 {31, "as of 03:33:20Z (31 s ago)", " quiet for 31 s"},
                 {185, "as of 03:33:20Z (3 min ago)", " quiet for 3 min"},
                 {86400, "as of 2033-05-18T03:33:20Z (24 h ago)", " quiet for 24 h"}};
    for (const auto& step : steps) {
        nobrel::platform::SetTestClock(kHeard + step.after, 0.0);
        Frame()->OnTimer(1);
        const bool bStale = *step.asOf != '\0';
        EXPECT_EQ(pHealth->AgeLabel()->isVisibleTo(pHealth), bStale) << step.after;
        EXPECT_EQ(pHealth->AgeLabel()->text().toStdString(), step.asOf);
        EXPECT_EQ(pItem->toolTip(1).toStdString(), step.asOf);
        EXPECT_EQ(pItem->text(1), "7421 mV");
        EXPECT_EQ(pItem->background(1).color() == green, !bStale) << step.after;
        EXPECT_EQ(pItem->foreground(1).color() == pHealth->palette().color(QPalette::Disabled, QPalette::Text), bStale)
            << step.after;
        EXPECT_EQ(pane(), Inside(*Doc()).m_link.ShortName() + step.quiet);
    }

    SendTelemetry({phtsim::MainVoltageFrame(7422)}); // news again: live at once
    View()->OnTimer(1);
    EXPECT_FALSE(pHealth->AgeLabel()->isVisibleTo(pHealth));
    EXPECT_EQ(pItem->background(1).color(), green);
    Frame()->OnTimer(1);
    EXPECT_EQ(pane(), Inside(*Doc()).m_link.ShortName());
    nobrel::platform::ResetClock();
    View()->SetTimer(1, 1000, nullptr);
}

TEST_F(History, GraphsOpenOnTheUpdatesOfThisRun)
{
    View()->KillTimer(1); // the test ticks by hand
    const std::size_t before = Doc()->Core().History().Samples().Size();
    SendTelemetry({phtsim::MainVoltageFrame(7777)});
    View()->OnTimer(1);
    ASSERT_EQ(Doc()->Core().History().Samples().Size(), before + 1);
    EXPECT_EQ(Doc()->Core().History().Samples().Back().values[0], 7777);
    Frame()->ExecuteCommand(ID_VIEW_GRAPHS);
    nobrel::history::GraphWindow* pGraphs = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<nobrel::history::GraphWindow*>(pWidget))
            pGraphs = p;
    ASSERT_NE(pGraphs, nullptr);
    EXPECT_TRUE(pGraphs->isVisible());
    pGraphs->close();
    View()->SetTimer(1, 1000, nullptr);
}

// An offset that is wrong for this computer shifts the log's hours only: the
// live history (the Health panel's "Since (UTC)", the graphs) keeps the clock's UTC.
TEST_F(History, TheLiveHistoryTellsTheClocksUtcWhateverTheOffset)
{
    View()->KillTimer(1); // the test ticks by hand
    const int nOffset = View()->m_nUtcOffset;
    View()->m_nUtcOffset = 5;
    nobrel::platform::SetTestClock(2'000'000'000, 0); // standing still
    SendTelemetry({phtsim::MainVoltageFrame(7001)});
    View()->OnTimer(1);
    EXPECT_EQ(Doc()->Core().History().Samples().Back().utc, 2'000'000'000);
    EXPECT_EQ(Doc()->Core().History().Samples().Back().values[0], 7001);
    nobrel::platform::ResetClock();
    View()->m_nUtcOffset = nOffset;
    View()->SetTimer(1, 1000, nullptr);
}

// A main current no supply can give: logged exactly as received, counted once
// as it arrives, shown as suspect in the Health panel and not scaled to in
// the graphs.
TEST_F(History, ASuspectValueIsLoggedAsItCameCountedAndNeverScaledTo)
{
    View()->KillTimer(1); // the test ticks by hand
    const DWORD counted = Inside(*Doc()).m_link.Counts().n[LINK_SUSPECT];
    auto update = [this](std::int32_t milliamps) {
        SendTelemetry({phtsim::MainCurrentFrame(milliamps)});
        View()->OnTimer(1);
    };
    update(312);
    update(329206);
    update(329206); // the same value again, in the next line: not counted again
    const std::string log = ReadFile(Inside(*Doc()).m_strLogFile.str());
    EXPECT_NE(log.find(", 329206, "), std::string::npos);
    EXPECT_EQ(Inside(*Doc()).m_link.Counts().n[LINK_SUSPECT], counted + 1);
    ASSERT_NE(Frame()->m_pHistoryPanes, nullptr);
    EXPECT_EQ(Frame()->m_pHistoryPanes->Health()->State(nobrel::history::kMainCurrent).level,
              nobrel::history::Level::Suspect);

    Frame()->ExecuteCommand(ID_VIEW_GRAPHS);
    nobrel::history::GraphWindow* pGraphs = Frame()->m_pHistoryPanes->Graphs();
    ASSERT_NE(pGraphs, nullptr);
    pGraphs->SetTicked(nobrel::history::kMainVoltage, false);
    pGraphs->SetTicked(nobrel::history::kMainCurrent, true);
    EXPECT_LT(pGraphs->Plot()->ValueRange(0).high, 5000);
    EXPECT_FALSE(pGraphs->Plot()->SuspectMarks(nobrel::history::kMainCurrent).empty());
    pGraphs->SetTicked(nobrel::history::kMainCurrent, false);
    pGraphs->SetTicked(nobrel::history::kMainVoltage, true);
    pGraphs->close();

    update(312);
    update(329206); // suspect anew after a plausible line
    EXPECT_EQ(Inside(*Doc()).m_link.Counts().n[LINK_SUSPECT], counted + 2);
    EXPECT_EQ(Frame()->m_pHistoryPanes->Health()->State(nobrel::history::kMainCurrent).level,
              nobrel::history::Level::Suspect);
    update(312);
    View()->SetTimer(1, 1000, nullptr);
}
