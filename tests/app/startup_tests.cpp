// Start-up: the document, then the frame and view, then the log-file dialog,
// then the initial update that starts the reader; then the window shows.
#include "app_fixture.h"

using namespace nobrel::test;

TEST(Startup, BoxesDialogAndReaderComeInTheOrderOfConstruction)
{
    const std::vector<std::string> expected = {"box:Port Unavailable", "box:Please Enter User Data",
                                               "file:New Telemetery File", "end+reader+shown"};
    EXPECT_EQ(g_startupEvents, expected);
    EXPECT_EQ(Doc()->m_strLogFile, g_startupLog.c_str());
}
