// The main window: caption, menus and toolbar, File commands, printing, the
// routing of the reader's messages.
#include "app_fixture.h"

#include "station_threads.h"

#include <QAction>
#include <QDialog>
#include <QFile>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

class Window : public AppTest {};

CString Caption()
{
    CString s;
    Frame()->GetWindowText(s);
    return s;
}

bool MenuEnabled(UINT nID)
{
    Frame()->OnIdleUpdateCmdUI();
    QAction* pAction = Frame()->FindMenuItem(nID);
    return pAction && pAction->isEnabled();
}

} // namespace

TEST_F(Window, CaptionNeverShowsTheDocument)
{
    const char* caption = "Tavrik Ground Station rev 1.3";
    EXPECT_EQ(Caption(), caption);
    const std::string saved = TempPath("saved.nob");
    {
        FileAnswers files([&](CFileDialog& dlg) {
            dlg.SetResultPath(dlg.IsOpenDialog() ? g_startupLog.c_str() : saved.c_str());
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_FILE_NEW);
        EXPECT_EQ(Caption(), caption);
        Frame()->ExecuteCommand(ID_FILE_OPEN);
        EXPECT_EQ(Caption(), caption);
        Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
        EXPECT_EQ(Caption(), caption);
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
    EXPECT_EQ(QFile(QString::fromStdString(saved)).size(), 0);
}

TEST_F(Window, ClipboardCommandsAreGreyedAndUnhandledKeysDoNothing)
{
    for (UINT nID : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        EXPECT_FALSE(MenuEnabled(nID)) << nID;
        QAction* pButton = Frame()->m_wndToolBar.GetButtonAction(nID);
        ASSERT_NE(pButton, nullptr);
        EXPECT_FALSE(pButton->isEnabled()) << nID;
    }
    for (UINT nID : {ID_FILE_NEW, UINT{ID_EDIT_COMMUNICATIONS}, UINT{ID_EDIT_USERPROFILE}, UINT{ID_IMAGE_REQUEST}, ID_APP_ABOUT})
        EXPECT_TRUE(MenuEnabled(nID)) << nID;
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FCONTROL, 'Z'));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FALT, VK_BACK));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY, VK_F6));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FSHIFT, VK_F6));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FCONTROL, 'X'));
}

TEST_F(Window, ViewMenuShowsAndHidesTheBarsWithCheckMarks)
{
    for (UINT nID : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        CWnd* pBar = Frame()->GetControlBar(nID);
        ASSERT_NE(pBar, nullptr);
        Frame()->OnIdleUpdateCmdUI();
        EXPECT_TRUE(Frame()->FindMenuItem(nID)->isChecked());
        Frame()->ExecuteCommand(nID);
        Frame()->OnIdleUpdateCmdUI();
        EXPECT_FALSE(pBar->IsWindowVisible());
        EXPECT_FALSE(Frame()->FindMenuItem(nID)->isChecked());
        Frame()->ExecuteCommand(nID);
        Frame()->OnIdleUpdateCmdUI();
        EXPECT_TRUE(pBar->IsWindowVisible());
        EXPECT_TRUE(Frame()->FindMenuItem(nID)->isChecked());
    }
}

TEST_F(Window, FileNewTwiceAsksForTheLogEachTimeAndKeepsOneReader)
{
    const int threads = CountThreads();
    CWinThread* pReader = Doc()->m_pReaderThread;
    int asked = 0;
    FileAnswers files([&](CFileDialog& dlg) {
        EXPECT_EQ(dlg.GetTitle(), "New Telemetery File");
        ++asked;
        return INT_PTR{IDCANCEL};
    });
    const CString log = Doc()->m_strLogFile;
    Frame()->ExecuteCommand(ID_FILE_NEW);
    Frame()->ExecuteCommand(ID_FILE_NEW);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Doc()->m_strLogFile, log); // Cancel keeps the log
    EXPECT_EQ(Doc()->m_pReaderThread, pReader);
    EXPECT_EQ(CountThreads(), threads);
}

TEST_F(Window, UnusedUserMessageHasNoEffect)
{
    const TelemetryRecord before = Doc()->m_telemetry;
    ASSERT_TRUE(PostMessageA(Frame()->GetSafeHwnd(), WM_USER + 2, 0, 0));
    PumpFor(50ms);
    EXPECT_EQ(std::memcmp(&before, &Doc()->m_telemetry, sizeof before), 0);
}

TEST_F(Window, PrintingToAFileProducesAPage)
{
    const std::string pdf = TempPath("view.pdf");
    QFile::remove(QString::fromStdString(pdf));
    nobrel::platform::SetPrintOutputFile(pdf.c_str());
    Frame()->ExecuteCommand(ID_FILE_PRINT);
    nobrel::platform::SetPrintOutputFile("");
    const std::string data = ReadFile(pdf);
    ASSERT_GT(data.size(), 500u);
    EXPECT_EQ(data.substr(0, 4), "%PDF");
}

TEST_F(Window, PrintPreviewDoesNotSwallowAHandoff)
{
    int previews = 0;
    auto previous = nobrel::platform::SetPrintDialogHandler([&](QDialog&) {
        ++previews;
        SendTelemetry({phtsim::MainVoltageFrame(8123)});
        return int{QDialog::Rejected};
    });
    Frame()->ExecuteCommand(ID_FILE_PRINT_PREVIEW);
    nobrel::platform::SetPrintDialogHandler(previous);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(Doc()->m_telemetry.nMainVoltage, 8123);
    EXPECT_EQ(Doc()->m_bFramePending, 0);
}
