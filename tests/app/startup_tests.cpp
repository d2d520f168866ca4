// Start-up: the document, then the frame and view, then the log-file dialog,
// then the initial update that starts the reader; then the window shows.
#include "app_fixture.h"

#include "health_panel.h"
#include "history_panes.h"
#include "window_place.h"

#include <QScreen>
#include <QWidget>

using namespace nobrel::test;

TEST(Startup, BoxesDialogAndReaderComeInTheOrderOfConstruction)
{
    const std::vector<std::string> expected = {"box:Port Unavailable", "box:Please Enter User Data",
                                               "file:New Telemetery File", "end+reader+shown"};
    EXPECT_EQ(g_startupEvents, expected);
    EXPECT_EQ(Inside(*Doc()).m_strLogFile, g_startupLog.c_str());
}

// Nothing stored in [Window]: room for the view's lines beside Health, within the screen.
TEST(Startup, WithNoPlaceStoredTheWindowOpensAtItsDefaultSize)
{
    const QSize wanted =
        nobrel::app::MainWindowSize(*Frame()->GetActiveView()->GetWidget(), Frame()->m_pHistoryPanes->Health());
    const QRect screen = Frame()->GetWidget()->screen()->availableGeometry();
    const QRect shown = Frame()->GetWidget()->geometry();
    EXPECT_GT(shown.width(), 640); // the old default, too narrow beside Health
    EXPECT_TRUE(screen.contains(shown));
    EXPECT_TRUE(shown.size() == wanted || shown.width() >= screen.width() * 8 / 10) << shown.width();
    EXPECT_FALSE(Frame()->GetWidget()->isMaximized());
}

TEST(Startup, SettingsThatAreNoRegularFileAreToldInABoxAndOnStandardError)
{
    const std::string text = "The settings file is not a regular file, so it is neither read nor written; the station "
                             "starts on its defaults.\n/home/op/.config/TAVRIK-1/Nobrel.conf";
    for (const BOOL headless : {FALSE, TRUE}) {
        MessageBoxes boxes;
        ::testing::internal::CaptureStderr();
        ReportRefusedSettings("/home/op/.config/TAVRIK-1/Nobrel.conf", headless);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(boxes.Shown(), (std::vector<ShownBox>{{text, "Settings", MB_ICONEXCLAMATION, false}})) << headless;
        // Headless, the box itself goes to standard error.
        EXPECT_EQ(err, headless ? "" : "nobrel: " + text + "\n");
    }
}
