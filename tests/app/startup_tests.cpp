// Start-up: the document, then the frame and view, then the log-file dialog,
// then the initial update that starts the reader; then the window shows.
#include "app_fixture.h"

#include <QWidget>

using namespace nobrel::test;

TEST(Startup, BoxesDialogAndReaderComeInTheOrderOfConstruction)
{
    const std::vector<std::string> expected = {"box:Port Unavailable", "box:Please Enter User Data",
                                               "file:New Telemetery File", "end+reader+shown"};
    EXPECT_EQ(g_startupEvents, expected);
    EXPECT_EQ(Inside(*Doc()).m_strLogFile, g_startupLog.c_str());
}

// Nothing stored in [Window]: the size the window has always opened at.
TEST(Startup, WithNoPlaceStoredTheWindowOpensAtItsDefaultSize)
{
    EXPECT_EQ(Frame()->GetWidget()->size(), QSize(640, 480));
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
