// The line in the window: the status pane, a replug with no action, no
// reconnecting while the Communications dialog has the port, and the counts
// of a known stream through the real view.
#include "app_fixture.h"

#include "health_panel.h"
#include "history_panes.h"
#include "link_display.h"
#include "replug_line.h"
#include "status_line.h"

#include "phtsim/frames.h"

#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

std::string Pane()
{
    CStatusBar& bar = Frame()->m_wndStatusBar;
    return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_LINK)).str();
}

std::string PaneTip()
{
    const auto panes = Frame()->m_wndStatusBar.GetWidget()->findChildren<QLabel*>();
    for (QLabel* pane : panes)
        if (pane->text().toStdString() == Pane() && !pane->toolTip().isEmpty())
            return pane->toolTip().toStdString();
    return {};
}

std::size_t LogLines()
{
    const std::string log = ReadFile(Inside(*Doc()).m_strLogFile.str());
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

DWORD Counted(LinkCounter counter)
{
    return Inside(*Doc()).m_link.Counts().n[counter];
}

// The station on a line behind a by-id style link for the test's length.
class WindowLink : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MoveTo(m_line.Path());
        ASSERT_NE(Inside(*Doc()).m_hComm, INVALID_HANDLE_VALUE);
        m_boxes.Clear();
    }
    void TearDown() override { UsePhtsimPort(); }
    static void MoveTo(const std::string& port)
    {
        DialogAnswers answers([&](CDialog& dlg) {
            Type(dlg, IDC_PORT_COMBO, port.c_str());
            nobrel::platform::ClickButton(dlg, IDOK);
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_EDIT_COMMUNICATIONS);
    }
    static std::string ShortName(const std::string& link)
    {
        return std::filesystem::canonical(link).string().substr(5); // "pts/N"
    }

    ReplugLine m_line;
};

TEST_F(WindowLink, AReplugIsToldOnceShownInThePaneAndLoggedAgainWithinThreeSeconds)
{
    const std::string first = ShortName(m_line.Path());
    ASSERT_TRUE(PumpUntil([&] { return Pane() == first; }, 2s)) << Pane();
    EXPECT_EQ(PaneTip(), m_line.Path() + ": open");

    m_line.Pull();
    ASSERT_TRUE(PumpUntil([&] { return Pane().rfind(first + " no line for ", 0) == 0 && m_boxes.Count() == 1; }, 3s))
        << Pane();
    ASSERT_TRUE(PumpUntil([&] { return PaneTip().find("(no such device)") != std::string::npos; }, 3s)) << PaneTip();
    EXPECT_EQ(PaneTip().rfind(m_line.Path() + ": waiting for the device since ", 0), 0u) << PaneTip();

    m_line.PlugIn();
    const auto back = std::chrono::steady_clock::now();
    const std::size_t lines = LogLines();
    ASSERT_TRUE(PumpUntil(
        [&] {
            m_line.Pht().Send(phtsim::ResetCountFrame(9)); // the PHT keeps sending, as it does
            return LogLines() > lines;
        },
        5s));
    EXPECT_LT(std::chrono::steady_clock::now() - back, 3s);
    EXPECT_EQ(Pane(), ShortName(m_line.Path()));
    EXPECT_NE(Pane(), first);
    EXPECT_EQ(m_boxes.Shown(),
              (std::vector<ShownBox>{{"Error Reading Port!!!", "Communications Error", MB_ICONERROR, true}}));
}

TEST_F(WindowLink, NothingIsTriedWhileTheCommunicationsDialogHasThePort)
{
    m_line.Pull();
    ASSERT_TRUE(PumpUntil([&] { return Inside(*Doc()).m_link.State() == LINK_WAITING; }, 3s));
    DialogAnswers answers([&](CDialog& dlg) {
        m_line.PlugIn(); // while the dialog is open
        PumpFor(2500ms); // the frame's once-a-second timer runs meanwhile
        EXPECT_EQ(Inside(*Doc()).m_hComm, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Inside(*Doc()).m_bReaderRun, 0);
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_EDIT_COMMUNICATIONS);
    EXPECT_NE(Inside(*Doc()).m_hComm, INVALID_HANDLE_VALUE); // reopened by the command itself
    EXPECT_EQ(Inside(*Doc()).m_link.State(), LINK_OPEN);
    EXPECT_EQ(m_boxes.Count(), 1u);
}

// Each counter against a known stream, through the real reader and view.
TEST_F(AppTest, EachCounterCountsAKnownStream)
{
    const LinkCounts before = Inside(*Doc()).m_link.Counts();
    SendTelemetry({phtsim::MainVoltageFrame(7421),
                   phtsim::ResetCountFrame(2),     // decoded
                   {0x05, 0x02, 0x00, 0x20, 0x01}, // kind 32: unknown
                   {0x05, 0x02, 0x00, 0x02, 0x01}, // kind 2 without its value: short
                   {0x05, 0x01, 0x04},             // 1025 bytes: oversized
                   {0x41, 0x42},                   // stray bytes
                   phtsim::UptimeFrame(std::string("001:02:03:04"))});
    ASSERT_TRUE(PumpUntil([&] { return Counted(LINK_UPTIME) > before.n[LINK_UPTIME]; }));
    const LinkCounts after = Inside(*Doc()).m_link.Counts();
    const DWORD expected[LINK_COUNTERS] = {2, 1, 2, 1, 1, 1, 0};
    for (int c = 0; c < LINK_COUNTERS; ++c)
        EXPECT_EQ(after.n[c] - before.n[c], expected[c]) << "counter " << c;

    // The headless status line and the Health panel's rows tell the same.
    const std::string line = nobrel::app::StatusLine(nobrel::app::StatusFields(&Doc()->Core(), theApp.m_sharing));
    const std::string frames = std::to_string(after.n[LINK_TELEMETRY]); // named: GCC 12 warns of `" " + temporary`
    EXPECT_NE(line.find(" " + frames + " frames, "), std::string::npos) << line;
    EXPECT_NE(line.find(", line " + Inside(*Doc()).m_link.ShortName() + " open, " +
                        std::to_string(after.n[LINK_UPTIME]) + " uptime frames, " +
                        std::to_string(after.n[LINK_STRAY]) + " stray bytes, "),
              std::string::npos)
        << line;
    Frame()->OnTimer(1); // the frame's once-a-second look at the line
    const QTreeWidget* rows = Frame()->m_pHistoryPanes->Health()->LinkList();
    auto row = [&](const char* label) {
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            if (rows->topLevelItem(i)->text(0) == label)
                return rows->topLevelItem(i)->text(1).toStdString();
        return std::string("(no row)");
    };
    EXPECT_EQ(row("Port"), Pht().SlavePath());
    EXPECT_EQ(row("State"), "open");
    EXPECT_EQ(row("Telemetry frames decoded"), std::to_string(after.n[LINK_TELEMETRY]));
    EXPECT_EQ(row("Frames of unknown kind"), std::to_string(after.n[LINK_UNKNOWN_KIND]));
    EXPECT_EQ(row("Last frame (UTC)").size(), std::string("03:14:05").size()) << row("Last frame (UTC)");
}

} // namespace

// With the sky known, the Link rows and the status line's fields explain a
// silence: normal below the horizon, an alarm during a pass; without it, no row.
TEST(LinkDisplay, TheSkyExplainsTheSilenceInTheRowsAndTheStatusFields)
{
    const std::time_t t0 = 1798286400;
    nobrel::platform::SetTestClock(t0, 0);
    CStationLink link;
    link.OnOpened("/dev/pts/9");
    nobrel::platform::SetTestClock(t0 + 45, 0);
    const auto has = [&](const char* label, const std::string& value) {
        const std::vector<CLinkRow> rows = LinkRows(link);
        return std::any_of(rows.begin(), rows.end(),
                           [&](const CLinkRow& r) { return r.strLabel == label && r.strValue == value; });
    };
    struct Case {
        LinkSky sky;
        const char* label;
        std::string text;
    };
    for (const Case& c :
         {Case{{true, true, t0 + 5, 0}, "Alarm", "no frames for 40 s during a pass"},
          Case{{true, false, 0, t0 + 45 + 3725}, "Quiet", "quiet: below the horizon, next pass in 1:02:05"},
          Case{{true, false, 0, 0}, "Quiet", "quiet: below the horizon, no pass in the next 2 days"}}) {
        link.SetSky(c.sky);
        EXPECT_TRUE(has(c.label, c.text)) << c.text;
        const std::vector<std::string> fields = LinkStatusFields(link);
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(fields[1], c.text);
    }
    link.SetSky({});
    for (const CLinkRow& row : LinkRows(link))
        EXPECT_TRUE(row.strLabel != "Quiet" && row.strLabel != "Alarm") << row.strLabel;
    EXPECT_EQ(LinkStatusFields(link)[1], "0 uptime frames");
    nobrel::platform::ResetClock();
}
