// The single-document life: what File New builds and in which order, reuse on
// later File New and File Open, the caption, closing, and the view's timer.
#include "test_classes.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// Takes one application through creating, reusing, saving and closing its single document and
// compares the shared event log with the exact order expected. The fixture registers the
// application's types on a cleared log and cleared settings. A test that checks a later step
// clears the log again, so that its list holds that step alone. TearDown closes a frame that is
// still open, then undoes the caption flag and the test clock, which would otherwise carry over
// into the next test.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearTestSettings();
        EventLog().clear();
        app.Register();
    }
    void TearDown() override
    {
        // Null when the test has closed the frame itself. Otherwise it is closed here, while the
        // application object still exists.
        if (app.m_pMainWnd)
            app.m_pMainWnd->SendMessage(WM_CLOSE);
        FlushEvents();
        TestFrame::KeepDocumentTitle() = false;
        nobrel::platform::ResetClock();
    }
    TestApp app;
};

TEST_F(LifecycleTest, FirstFileNewBuildsDocumentFrameViewThenInitialisesAndShows)
{
    CCommandLineInfo cmdInfo;
    // With no arguments the parsed command is File New, so ProcessShellCommand builds the
    // document.
    app.ParseCommandLine(cmdInfo);
    ASSERT_TRUE(app.ProcessShellCommand(cmdInfo));
    // The view is created inside the frame's own creation, so its entry comes before "frame
    // created". The last entry shows that the first update runs with the main window and active
    // view set but the frame still hidden; it is shown afterwards.
    const std::vector<std::string> expected = {
        "document constructed", "frame constructed", "frame PreCreateWindow",
        "view constructed",     "view created",      "frame created",
        "OnNewDocument",        "OnInitialUpdate main active hidden"};
    EXPECT_EQ(EventLog(), expected);
    ASSERT_NE(app.Frame(), nullptr);
    EXPECT_TRUE(app.Frame()->IsWindowVisible());
    EXPECT_EQ(app.Doc()->GetTitle(), "Untitled");
}

TEST_F(LifecycleTest, LaterFileNewAndFileOpenReuseDocumentFrameAndView)
{
    app.OnFileNew();
    TestFrame* frame = app.Frame();
    TestView* view = app.View();
    TestDoc* doc = app.Doc();
    ASSERT_NE(doc, nullptr);

    EventLog().clear();
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_NEW));
    // No "constructed" entries, so nothing was built anew, and no "hidden", since the frame is
    // already on screen.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"OnNewDocument", "OnInitialUpdate main active"}));

    const std::string path = TempDir() + "/opened.tst";
    // The file has to exist before the dialog answers with its path; it may be empty, as the test
    // checks the calls and not the contents.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EventLog().clear();
    FileDialogAnswer answer([&](CFileDialog& dlg) {
        EXPECT_TRUE(dlg.IsOpenDialog());
        dlg.SetResultPath(path.c_str());
        return IDOK;
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_OPEN));
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"OnOpenDocument", "OnInitialUpdate main active"}));
    EXPECT_EQ(app.Frame(), frame);
    EXPECT_EQ(app.View(), view);
    EXPECT_EQ(app.Doc(), doc);
    // The document keeps the absolute path, and the same text heads the recent file list.
    EXPECT_EQ(doc->GetPathName(), QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString().c_str());
    EXPECT_EQ(app.GetRecentFile(0), doc->GetPathName());
}

TEST_F(LifecycleTest, CaptionStaysFixedUnlessTheFrameKeepsTheDocumentTitle)
{
    app.OnFileNew();
    CString caption;
    app.Frame()->GetWindowText(caption);
    EXPECT_EQ(caption, "Fixed Caption");
    app.Doc()->SetTitle("Other");
    app.Frame()->GetWindowText(caption);
    EXPECT_EQ(caption, "Fixed Caption");
    // The first frame is closed before the flag changes, so the next File New builds a frame with
    // the flag already set.
    app.m_pMainWnd->SendMessage(WM_CLOSE);

    TestFrame::KeepDocumentTitle() = true;
    app.OnFileNew();
    app.Frame()->GetWindowText(caption);
    EXPECT_EQ(caption, "Untitled - Fixed Caption");
}

TEST_F(LifecycleTest, ClosingTheFrameClosesTheDocumentAndDestroysEverything)
{
    app.OnFileNew();
    EventLog().clear();
    app.m_pMainWnd->EnableWindow(FALSE); // as under a modeless dialog that owns it
    app.m_pMainWnd->GetWidget()->close();
    EXPECT_TRUE(EventLog().empty()); // a disabled window takes no close
    ASSERT_NE(app.m_pMainWnd, nullptr);
    app.m_pMainWnd->EnableWindow(TRUE);
    app.m_pMainWnd->GetWidget()->close(); // the close box
    // The document hears of the closing first but is destroyed last, after the view and the frame.
    const std::vector<std::string> expected = {"OnCloseDocument", "view destroyed", "frame destroyed",
                                               "document destroyed"};
    EXPECT_EQ(EventLog(), expected);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(LifecycleTest, FileExitEndsTheEventLoop)
{
    app.OnFileNew();
    // Queued before Run, which blocks until the loop ends; the command then runs inside that loop.
    QTimer::singleShot(0, [&] { app.Frame()->ExecuteCommand(ID_APP_EXIT); });
    EXPECT_EQ(app.Run(), 0); // returns once the frame has gone
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(EventLog().back(), "document destroyed");
}

TEST_F(LifecycleTest, SaveAsWritesTheDocumentWhereTheSaveDialogSays)
{
    app.OnFileNew();
    const std::string base = TempDir() + "/saved";
    // Removes what an earlier run may have left, so the contents read below come from this save.
    QFile::remove(QString::fromStdString(base));
    FileDialogAnswer answer([&](CFileDialog& dlg) {
        // The new document has no path yet, so the Save command has to ask for one, offering the
        // title as the file name.
        EXPECT_FALSE(dlg.IsOpenDialog());
        EXPECT_EQ(dlg.GetTitle(), "Save As");
        EXPECT_EQ(dlg.GetInitialFileName(), "Untitled");
        dlg.SetResultPath(base.c_str());
        return IDOK;
    });
    ASSERT_TRUE(app.Frame()->ExecuteCommand(ID_FILE_SAVE));
    QFile saved(QString::fromStdString(base));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("doc"));
    // After saving, the title follows the file name chosen.
    EXPECT_EQ(app.Doc()->GetTitle(), "saved");
}

TEST_F(LifecycleTest, ViewTimerRunsOnTheStationClock)
{
    // Set before File New, so the view starts its timer with the fast clock already in force.
    nobrel::platform::SetTestClock(0, 50.0); // a 1000 ms timer now ticks every 20 ms
    app.OnFileNew();
    TestView* view = app.View();
    // Five ticks take about 100 ms at this speed. In real time they would need 5 seconds, beyond
    // the 3 second limit, so the test cannot pass without the scaling.
    EXPECT_TRUE(PumpUntil([&] { return view->m_nTicks >= 5; }, std::chrono::milliseconds(3000)));
}

} // namespace
} // namespace nobrel::test
