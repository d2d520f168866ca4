// The main window: caption, menus and toolbar, File commands, printing, the
// routing of the reader's messages.
#include "app_fixture.h"

#include "station_state.h"
#include "station_threads.h"

#include "help_window.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>
#include <set>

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
    // Enabled and checked states are brought up to date by this idle pass. Without it the item
    // would show the state of the last one.
    Frame()->OnIdleUpdateCmdUI();
    // A missing item gives false just like a greyed one, so a false result alone doesn't show that
    // the item exists.
    QAction* pAction = Frame()->FindMenuItem(nID);
    return pAction && pAction->isEnabled();
}

// Stands in for the active view and takes every command, keeping its id.
class CommandProbe : public CView {
public:
    void OnDraw(CDC*) override {}
    // A command to run comes with no pCmdUI; with one it is only a question about the item's
    // state, which is answered but not recorded. TRUE ends the routing here, so the real handlers,
    // with their dialogs, don't run.
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override
    {
        if (!pCmdUI)
            m_ids.push_back(nID);
        return TRUE;
    }
    std::vector<UINT> m_ids;
};

} // namespace

TEST_F(Window, EachAcceleratorKeyIssuesItsCommand)
{
    // Some commands have two keys, such as 57643 with Ctrl+Z and Alt+Backspace, so an id may stand
    // in more than one row. The text in keys only names the row in a failure message.
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        UINT nID;
    } rows[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, 57600},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, 57601},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, 57603},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, 57607},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, 57643},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, 57635},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, 57634},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 57637},
        {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier, 57643},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, 57635},
        {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, 57634},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, 57637},
        {"F6", Qt::Key_F6, Qt::NoModifier, 57680},
        {"Shift+F6", Qt::Key_F6, Qt::ShiftModifier, 57681},
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, ID_VIEW_GRAPHS},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, ID_VIEW_HEALTH},
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, ID_VIEW_PASSES},
        {"Ctrl+I", Qt::Key_I, Qt::ControlModifier, ID_IMAGE_CATALOGUE},
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, ID_IMAGE_FILL},
        {"F1", Qt::Key_F1, Qt::NoModifier, ID_HELP_GUIDE},
    };
    QWidget* pWindow = Frame()->GetWidget();
    pWindow->activateWindow();
    // Key shortcuts work only in the active window, and activation takes a while, so the test
    // waits for it and gives up here if it doesn't come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pWindow));
    // The probe lives on this function's stack, so the real view has to be active again before the
    // function ends. The checks in between are EXPECTs, which carry on after a failure and so
    // reach the line that restores it.
    CView* pView = Frame()->GetActiveView();
    CommandProbe probe;
    Frame()->SetActiveView(&probe, FALSE);
    for (const auto& row : rows) {
        probe.m_ids.clear();
        QTest::keyClick(pWindow, row.key, row.modifiers);
        // Comparing the whole list checks that the key gave this command, once, and no other
        // beside it.
        EXPECT_EQ(probe.m_ids, std::vector<UINT>{row.nID}) << row.keys;
    }
    Frame()->SetActiveView(pView, FALSE);
}

// Each key runs one command, and a menu item that names a key names the one
// the table gives its command.
TEST_F(Window, NoTwoAcceleratorsShareAKeyAndTheMenuShowsTheirKeys)
{
    const nobrel::platform::ResourceTable* pTable = nobrel::platform::AfxGetResources();
    // A key is the pair of its modifier flags and its code, so Ctrl+G and a plain G would count as
    // different. emplace reports false when the pair is already there.
    std::set<std::pair<UINT, UINT>> keys;
    for (int i = 0; i < pTable->nAccels; ++i) {
        const nobrel::platform::AccelEntry& a = pTable->accels[i];
        EXPECT_TRUE(keys.emplace(a.fVirt, a.key).second) << "entry " << i << " repeats a key";
    }
    // Commands with exactly one key, as the count below requires; one with two keys, such as Cut,
    // would fail there.
    const std::pair<UINT, std::pair<UINT, UINT>> shown[] = {
        {ID_VIEW_GRAPHS, {FVIRTKEY | FCONTROL, 'G'}},
        {ID_VIEW_HEALTH, {FVIRTKEY | FCONTROL, 'H'}},
        {ID_VIEW_PASSES, {FVIRTKEY | FCONTROL, 'K'}},
        {ID_IMAGE_CATALOGUE, {FVIRTKEY | FCONTROL, 'I'}},
        {ID_IMAGE_FILL, {FVIRTKEY | FCONTROL, 'B'}},
        {ID_HELP_GUIDE, {FVIRTKEY, VK_F1}},
    };
    for (const auto& [nID, key] : shown) {
        int found = 0;
        for (int i = 0; i < pTable->nAccels; ++i)
            if (pTable->accels[i].nID == nID) {
                ++found;
                EXPECT_EQ(std::make_pair(UINT{pTable->accels[i].fVirt}, UINT{pTable->accels[i].key}), key) << nID;
            }
        EXPECT_EQ(found, 1) << nID;
        // In a menu text the part after the tab is the key shown at the right, so a tab means that
        // the item names a key.
        EXPECT_TRUE(Frame()->FindMenuItem(nID)->text().contains(QLatin1Char('\t'))) << nID;
    }
}

TEST_F(Window, MenuToolbarAndStatusBarHoldTheirItemsInOrder)
{
    // An id of 0 with a text is the title of a menu, and an id of 0 without one is a separator.
    // The rows must stay in the order of the resource table, because they are compared index by
    // index.
    const std::pair<UINT, const char*> menu[] = {
        {0, "&File"},
        {57600, "&New\tCtrl+N"},
        {57601, "&Open...\tCtrl+O"},
        {57603, "&Save\tCtrl+S"},
        {57604, "Save &As..."},
        {0, nullptr},
        {57607, "&Print...\tCtrl+P"},
        {57609, "Print Pre&view"},
        {57606, "P&rint Setup..."},
        {0, nullptr},
        {ID_FILE_CAPTURE, "Capture &Line to File..."},
        {0, nullptr},
        {57616, "Recent File"},
        {0, nullptr},
        {57665, "E&xit"},
        {0, "&Edit"},
        {32771, "Com&munications"},
        {32776, "&User Profile"},
        {0, nullptr},
        {57635, "Cu&t\tCtrl+X"},
        {57634, "&Copy\tCtrl+C"},
        {57637, "&Paste\tCtrl+V"},
        {0, nullptr},
        {ID_EDIT_SHARING, "&Sharing..."},
        {ID_EDIT_STATION, "St&ation..."},
        {0, "&Image"},
        {32773, "&Request an Image..."},
        {ID_IMAGE_VIEW, "&View Image..."},
        {0, nullptr},
        {ID_IMAGE_CATALOGUE, "&Images...\tCtrl+I"},
        {ID_IMAGE_FILL, "&Fill Missing Blocks...\tCtrl+B"},
        {0, "&View"},
        {59392, "&Toolbar"},
        {59393, "&Status Bar"},
        {0, nullptr},
        {ID_VIEW_GRAPHS, "Telemetry &Graphs\tCtrl+G"},
        {ID_VIEW_HEALTH, "&Health\tCtrl+H"},
        {ID_VIEW_PASSES, "&Passes\tCtrl+K"},
        {0, "&Help"},
        {ID_HELP_GUIDE, "Nobrel &Help\tF1"},
        {0, nullptr},
        {57664, "&About Nobrel..."},
    };
    const nobrel::platform::ResourceTable* pTable = nobrel::platform::AfxGetResources();
    // The counts have to match first, as the loop uses one index for both tables.
    ASSERT_EQ(pTable->nMenu, static_cast<int>(std::size(menu)));
    for (int i = 0; i < pTable->nMenu; ++i) {
        const nobrel::platform::MenuEntry& e = pTable->menu[i];
        EXPECT_EQ(e.nID, menu[i].first) << i;
        // EXPECT_STREQ takes two null pointers as equal, so the separators pass through the same
        // check as the texts.
        EXPECT_STREQ(e.text, menu[i].second) << i;
        // The recent-file entry is the one item the resource marks as grey; every other entry must
        // carry no flags at all.
        EXPECT_EQ(e.flags, e.nID == 57616 ? MF_GRAYED : 0u) << i;
    }

    // A null name marks a separator between groups of buttons. It takes a place in the toolbar's
    // count but has no tooltip to look up.
    const std::pair<UINT, const char*> buttons[] = {
        {57600, "New"},   {57601, "Open"}, {57603, "Save"},  {0, nullptr},     {57635, "Cut"}, {57634, "Copy"},
        {57637, "Paste"}, {0, nullptr},    {57607, "Print"}, {57664, "About"}, {0, nullptr},   {32773, "Request Image"},
    };
    CToolBar& toolbar = Frame()->m_wndToolBar;
    ASSERT_EQ(toolbar.GetCount(), static_cast<int>(std::size(buttons)));
    for (int i = 0; i < toolbar.GetCount(); ++i) {
        EXPECT_EQ(toolbar.GetItemID(i), buttons[i].first) << i;
        if (buttons[i].second) {
            EXPECT_EQ(toolbar.GetButtonAction(buttons[i].first)->toolTip(), QString::fromUtf8(buttons[i].second)) << i;
        }
    }

    // The order is the one on screen, from left to right. The link indicator comes second, before
    // the three panes with 59xxx ids.
    const UINT panes[] = {0, ID_INDICATOR_LINK, 59137, 59138, 59139};
    CStatusBar& status = Frame()->m_wndStatusBar;
    ASSERT_EQ(status.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(status.GetItemID(i), panes[i]) << i;
}

TEST_F(Window, CaptionNeverShowsTheDocument)
{
    const char* caption = "Tavrik Ground Station rev 1.3";
    EXPECT_EQ(Caption(), caption);
    const std::string saved = TempPath("saved.nob");
    // The new-document dialog below makes it the log, which a later run would find full.
    QFile::remove(QString::fromStdString(saved));
    {
        // One handler serves all three commands: the open dialog gets the startup log, while File
        // New and Save As both ask in the save form and get the path of saved.nob.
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
    // Save As creates the file but writes nothing into it, and none of the commands above has
    // added a log line.
    EXPECT_EQ(QFile(QString::fromStdString(saved)).size(), 0);
}

TEST_F(Window, ClipboardCommandsAreGreyedAndUnhandledKeysDoNothing)
{
    // Each command is checked in both places where it can be picked, the menu and the toolbar.
    for (UINT nID : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        EXPECT_FALSE(MenuEnabled(nID)) << nID;
        QAction* pButton = Frame()->m_wndToolBar.GetButtonAction(nID);
        ASSERT_NE(pButton, nullptr);
        EXPECT_FALSE(pButton->isEnabled()) << nID;
    }
    // The counterpart to the loop above: it shows that MenuEnabled can say yes, so the greyed
    // results mean something. The UINT{} casts are there because a braced list in a range-for
    // needs a single type.
    for (UINT nID :
         {ID_FILE_NEW, UINT{ID_EDIT_COMMUNICATIONS}, UINT{ID_EDIT_USERPROFILE}, UINT{ID_IMAGE_REQUEST}, ID_APP_ABOUT})
        EXPECT_TRUE(MenuEnabled(nID)) << nID;
    // These keys are in the accelerator table, as EachAcceleratorKeyIssuesItsCommand shows with a
    // probe that takes everything. With the real view nothing handles undo or the pane keys, and
    // Cut is disabled, so the key must be reported as not taken.
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FCONTROL, 'Z'));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FALT, VK_BACK));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY, VK_F6));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FSHIFT, VK_F6));
    EXPECT_FALSE(Frame()->TranslateAccelerator(FVIRTKEY | FCONTROL, 'X'));
}

TEST_F(Window, ViewMenuShowsAndHidesTheBarsWithCheckMarks)
{
    // Each bar is switched off and on again, so it ends as visible as it began and the tests after
    // this one find the window unchanged.
    for (UINT nID : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        CWnd* pBar = Frame()->GetControlBar(nID);
        ASSERT_NE(pBar, nullptr);
        // The check mark follows the bar only in the idle pass, so one is needed before each look
        // at isChecked().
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
    // The number of threads and the reader's pointer are noted before the commands. If File New
    // started another reader, or replaced the running one, one of the two would differ at the end.
    const int threads = CountThreads();
    CWinThread* pReader = Inside(*Doc()).m_pReaderThread;
    int asked = 0;
    FileAnswers files([&](CFileDialog& dlg) {
        EXPECT_EQ(dlg.GetTitle(), "New Telemetery File");
        // The log is appended to, never replaced: no question says otherwise.
        EXPECT_EQ(dlg.m_ofn.Flags & OFN_OVERWRITEPROMPT, 0u);
        EXPECT_EQ(dlg.m_strNote, "New lines are added at the end of an existing log.");
        // Counting in the handler shows that the second File New asks again and doesn't reuse the
        // first answer.
        ++asked;
        return INT_PTR{IDCANCEL};
    });
    const CString log = Inside(*Doc()).m_strLogFile;
    Frame()->ExecuteCommand(ID_FILE_NEW);
    Frame()->ExecuteCommand(ID_FILE_NEW);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Inside(*Doc()).m_strLogFile, log); // Cancel keeps the log
    EXPECT_EQ(Inside(*Doc()).m_pReaderThread, pReader);
    EXPECT_EQ(CountThreads(), threads);
}

// Each of the frame's three user messages on a hand-off staged by hand: the
// two downlink messages take it and release the reader; the unused one has no
// effect, on the record or on the pending flag.
TEST_F(Window, EachUserMessageLeavesTheRecordAndThePendingFlagAsItShould)
{
    // The first three bytes of the frame are left out, because the hand-off carries only what
    // follows them.
    const phtsim::Bytes frame = phtsim::MainVoltageFrame(6543);
    const std::vector<BYTE> payload(frame.begin() + 3, frame.end());
    struct Case {
        UINT message;
        bool decodes;
        bool pendingAfter;
    };
    // WM_USER clears the flag without touching the record, WM_USER + 1 decodes the payload and
    // clears the flag, and WM_USER + 2 does neither, so its hand-off is still pending afterwards.
    for (const Case& c :
         {Case{WM_USER, false, false}, Case{WM_USER + 1, true, false}, Case{WM_USER + 2, false, true}}) {
        // A starting value unlike the 6543 in the frame, so that a decoded hand-off can be told
        // from one that was ignored.
        Record(*Doc()).nMainVoltage = 1000;
        const TelemetryRecord before = Record(*Doc());
        StageHandoff(*Doc(), payload);
        // A posted message is only queued. Nothing has happened to the hand-off until the pumping
        // below delivers it.
        ASSERT_TRUE(PostMessageA(Frame()->GetSafeHwnd(), c.message, 0, 0));
        PumpFor(50ms);
        EXPECT_EQ(FramePending(*Doc()), c.pendingAfter) << c.message;
        // The expected record is a copy of the old one with at most the voltage changed. Comparing
        // all its bytes also catches a message that alters some other field.
        TelemetryRecord expected = before;
        if (c.decodes)
            expected.nMainVoltage = 6543;
        EXPECT_EQ(std::memcmp(&expected, &Record(*Doc()), sizeof expected), 0) << c.message;
        // The last case leaves its hand-off pending on purpose, so the flag is cleared by hand
        // before anything else uses it.
        ClearFramePending(*Doc());
    }
}

// Every argument of the dialog that asks for the log, as File New shows it.
TEST_F(Window, FileNewAsksForTheLogInTheSaveFormWithItsOwnArguments)
{
    // The dialog's settings are copied here inside the handler and checked after the command has
    // returned, when the dialog itself is no longer needed.
    struct Asked {
        bool open;
        std::string title, name, ext, filter;
        DWORD flags;
        CWnd* owner;
    };
    std::vector<Asked> asked;
    FileAnswers files([&](CFileDialog& dlg) {
        // BOOL is an integer, and a braced initialiser refuses to narrow it to bool; the
        // comparison with TRUE gives a real bool.
        asked.push_back({dlg.IsOpenDialog() == TRUE, dlg.GetTitle().str(), dlg.GetInitialFileName().str(),
                         dlg.GetDefExt().str(), dlg.GetFilter().str(), dlg.m_ofn.Flags, dlg.GetParentWnd()});
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_FILE_NEW);
    // The checks below read the first entry, so there has to be exactly one dialog before they
    // run.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    EXPECT_EQ(asked[0].title, "New Telemetery File");
    EXPECT_EQ(asked[0].name, "Default.tlm");
    EXPECT_EQ(asked[0].ext, "tlm");
    EXPECT_EQ(asked[0].filter, "");
    // No question about replacing: the log is only appended to.
    EXPECT_EQ(asked[0].flags, DWORD{OFN_HIDEREADONLY});
    // The dialog is made without an owner window, which is part of the arguments held fixed here.
    EXPECT_EQ(asked[0].owner, nullptr);
}

// Five files opened one after another leave the last four in File's list,
// the latest first.
TEST_F(Window, FileOpenKeepsFourRecentFiles)
{
    // One file more than the list holds, so that the oldest, recent1.nob, has to drop out.
    for (int n = 1; n <= 5; ++n) {
        const std::string path = TempPath("recent" + std::to_string(n) + ".nob");
        QFile f(QString::fromStdString(path));
        // An empty file is enough; it only has to exist when the open command is given its path.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        FileAnswers files([&](CFileDialog& dlg) {
            dlg.SetResultPath(path.c_str());
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_FILE_OPEN);
    }
    // The entries of the list are filled in during the idle pass, so they are read only after it.
    Frame()->OnIdleUpdateCmdUI();
    std::vector<std::string> entries;
    // Eight places are looked at, twice as many as expected, so a list that kept too many files
    // would be noticed. Missing and hidden entries are passed over.
    for (UINT nID = ID_FILE_MRU_FILE1; nID < ID_FILE_MRU_FILE1 + 8; ++nID)
        if (QAction* pEntry = Frame()->FindMenuItem(nID); pEntry && pEntry->isVisible())
            entries.push_back(pEntry->text().toStdString());
    EXPECT_EQ(entries,
              (std::vector<std::string>{"&1 recent5.nob", "&2 recent4.nob", "&3 recent3.nob", "&4 recent2.nob"}));
    m_boxes.Clear();
}

TEST_F(Window, PrintingToAFileProducesAPage)
{
    const std::string pdf = TempPath("view.pdf");
    // A file left from an earlier run would satisfy the checks below even if nothing were printed.
    QFile::remove(QString::fromStdString(pdf));
    nobrel::platform::SetPrintOutputFile(pdf.c_str());
    Frame()->ExecuteCommand(ID_FILE_PRINT);
    nobrel::platform::SetPrintOutputFile("");
    const std::string data = ReadFile(pdf);
    ASSERT_GT(data.size(), 500u);
    // Every PDF file starts with these four characters, so this tells a real document from other
    // output of the same size.
    EXPECT_EQ(data.substr(0, 4), "%PDF");
}

// The preview shows the pages and prints none of them.
TEST_F(Window, PrintPreviewShowsAPreviewAndSendsNothingToThePrinter)
{
    const std::string pdf = TempPath("preview.pdf");
    QFile::remove(QString::fromStdString(pdf));
    // An output file is named although none is wanted: if the preview did print, the page would
    // land there and the last check would find it.
    nobrel::platform::SetPrintOutputFile(pdf.c_str());
    std::vector<bool> previews;
    // The handler takes the place of the user at the dialog. It notes whether this is the preview
    // dialog and closes it as cancelled, so the test doesn't wait for input.
    auto previous = nobrel::platform::SetPrintDialogHandler([&](QDialog& dialog) {
        previews.push_back(qobject_cast<QPrintPreviewDialog*>(&dialog) != nullptr);
        return int{QDialog::Rejected};
    });
    Frame()->ExecuteCommand(ID_FILE_PRINT_PREVIEW);
    nobrel::platform::SetPrintDialogHandler(previous);
    nobrel::platform::SetPrintOutputFile("");
    // One entry that is true: a single dialog came up, and it was the preview and not the ordinary
    // print dialog.
    EXPECT_EQ(previews, std::vector<bool>{true});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

// Under a dark desktop the page is still black on white: on the preview's
// page every pixel is a grey, none of the screen's colours, and there is ink.
TEST_F(Window, APrintUnderADarkPaletteIsBlackOnWhite)
{
    QWidget* pWidget = View()->GetWidget();
    QPalette dark = pWidget->palette();
    // Both screen colours are strongly tinted, so that either of them showing up on the page can
    // be told from grey.
    dark.setColor(QPalette::Base, QColor(0x10, 0x20, 0x60));
    dark.setColor(QPalette::Text, QColor(0xff, 0xf0, 0x80));
    pWidget->setPalette(dark);
    QImage page;
    auto previous = nobrel::platform::SetPrintDialogHandler([&](QDialog& dialog) {
        // If the preview widget isn't found, the picture stays null and the check after the
        // command reports it.
        if (auto* pPreview = dialog.findChild<QPrintPreviewWidget*>()) {
            // A fixed size and fitting to the width make the page large enough in the picture for
            // its text to leave dark pixels.
            pPreview->resize(900, 1200);
            pPreview->setZoomMode(QPrintPreviewWidget::FitToWidth);
            pPreview->updatePreview();
            page = pPreview->grab().toImage();
        }
        return int{QDialog::Rejected};
    });
    Frame()->ExecuteCommand(ID_FILE_PRINT_PREVIEW);
    nobrel::platform::SetPrintDialogHandler(previous);
    // The view gets its usual palette back before the first ASSERT, since a failure there would
    // leave the function at once.
    pWidget->setPalette(QPalette());
    ASSERT_FALSE(page.isNull());
    // The page is the white in the preview; its shadow and surround are the preview's own.
    QRect paper;
    // Finds the smallest rectangle around all pure white pixels by joining them one at a time. The
    // rectangle starts empty, so the first white pixel sets it.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) == Qt::white)
                paper |= QRect(x, y, 1, 1);
    // Guards against having found only some white speck: on a tiny rectangle the colour check
    // below would pass without having looked at the page.
    ASSERT_GT(paper.width(), page.width() / 2);
    int coloured = 0, ink = 0;
    for (int y = paper.top(); y <= paper.bottom(); ++y)
        for (int x = paper.left(); x <= paper.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The distance between the strongest and the weakest channel is 0 for a grey, and up
            // to 8 is let through. The palette's colours are far above that: 0x60 - 0x10 = 80 for
            // the background and 0xff - 0x80 = 127 for the text.
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 8;
            ink += c.lightness() < 128;
        }
    EXPECT_EQ(coloured, 0);
    // Without some dark pixels a blank page would pass as black on white.
    EXPECT_GT(ink, 50);
}

TEST_F(Window, PrintPreviewDoesNotSwallowAHandoff)
{
    int previews = 0;
    // The frame is sent from inside the handler, so it arrives while the print preview command is
    // still running. It has to be decoded then, or the reader would stay blocked on its hand-off.
    auto previous = nobrel::platform::SetPrintDialogHandler([&](QDialog&) {
        ++previews;
        SendTelemetry({phtsim::MainVoltageFrame(8123)});
        return int{QDialog::Rejected};
    });
    Frame()->ExecuteCommand(ID_FILE_PRINT_PREVIEW);
    nobrel::platform::SetPrintDialogHandler(previous);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(Inside(*Doc()).m_telemetry.nMainVoltage, 8123);
    // A cleared flag means that the hand-off was taken and the reader can deliver the next frame.
    EXPECT_EQ(Inside(*Doc()).m_bFramePending, 0);
}

// The guide's contents list takes the reader to each section, Ctrl+F finds a
// text and goes round the end, and code blocks stand on a shade with room after them.
TEST_F(Window, HelpHasContentsAFindFieldAndShadedCode)
{
    Frame()->ExecuteCommand(ID_HELP_GUIDE);
    // m_pHelp owns the window; this pointer is borrowed and is not to be used after the reset at
    // the end.
    nobrel::app::HelpWindow* pHelp = Frame()->m_pHelp.get();
    ASSERT_NE(pHelp, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pHelp));
    QTextBrowser* pBrowser = pHelp->Browser();
    QTreeWidget* pContents = pHelp->Contents();
    // The expected contents come from the guide's own text, so a new section needs no change here.
    // A "### " line doesn't match "## ", because its third character is not a space.
    QStringList sections;
    for (const QString& line : nobrel::app::GuideText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("## ")))
            sections << line.mid(3);
    ASSERT_EQ(pContents->topLevelItemCount(), sections.size());
    for (int i = 0; i < sections.size(); ++i)
        EXPECT_EQ(pContents->topLevelItem(i)->text(0), sections[i]);
    QTreeWidgetItem* pLine = nullptr; // a subsection, well inside the text
    for (int i = 0; i < pContents->topLevelItemCount(); ++i)
        for (int k = 0; k < pContents->topLevelItem(i)->childCount(); ++k)
            if (pContents->topLevelItem(i)->child(k)->text(0).startsWith(QLatin1String("The line:")))
                pLine = pContents->topLevelItem(i)->child(k);
    ASSERT_NE(pLine, nullptr);
    // Qt gives an empty rectangle for an item whose parent is folded up, so this shows further
    // down that subsections are open from the start.
    const QRect at = pContents->visualItemRect(pLine);
    pContents->scrollToItem(pLine);
    // The rectangle is asked for again because scrolling has moved the item, and a click has to
    // hit it where it is now.
    QTest::mouseClick(pContents->viewport(), Qt::LeftButton, {}, pContents->visualItemRect(pLine).center());
    EXPECT_FALSE(at.isEmpty());
    EXPECT_GT(pBrowser->verticalScrollBar()->value(), 0);
    // The text near the upper left corner must be the heading itself: the click puts the section
    // at the top and not merely somewhere in view.
    EXPECT_EQ(pBrowser->cursorForPosition(QPoint(4, 4)).block().text(), pLine->text(0));

    // From here on the search is driven by keys, as a user would do it; typing goes to the field
    // only because Ctrl+F has given it the focus.
    QTest::keyClick(pHelp, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(pHelp->FindField()->hasFocus());
    QTest::keyClicks(pHelp->FindField(), "ReconnectSeconds");
    QTest::keyClick(pHelp->FindField(), Qt::Key_Return);
    const int first = pBrowser->textCursor().position();
    EXPECT_EQ(pBrowser->textCursor().selectedText(), "ReconnectSeconds");
    QTest::keyClick(pHelp->FindField(), Qt::Key_Return);
    EXPECT_EQ(pBrowser->textCursor().selectedText(), "ReconnectSeconds");
    // Both hits select the same word, so only the position shows that the second Return went on to
    // another occurrence.
    EXPECT_NE(pBrowser->textCursor().position(), first);
    const int middle = pBrowser->viewport()->height() / 2; // where a match is shown, as far as the text allows
    // One line's height of tolerance is allowed between the match and the middle of the view.
    EXPECT_LE(std::abs(pBrowser->cursorRect().center().y() - middle), pBrowser->fontMetrics().height()) << middle;
    EXPECT_TRUE(pHelp->Find(QStringLiteral("reminds you to fill"))); // before the cursor: found round the end
    // A position before the first hit can only be reached by starting again at the top, so this
    // proves that the search wrapped.
    EXPECT_LT(pBrowser->textCursor().position(), first);
    pHelp->FindField()->setText(QStringLiteral("no such words anywhere"));
    QTest::keyClick(pHelp->FindField(), Qt::Key_Return);
    EXPECT_EQ(pHelp->statusBar()->currentMessage(), "\"no such words anywhere\" is not in the guide");

    // The [Link] example: shaded, and apart from the paragraph after it.
    const QTextBlock code = pBrowser->document()->find(QStringLiteral("ReconnectSeconds=2")).block();
    ASSERT_TRUE(code.isValid());
    const QColor base = pBrowser->palette().color(QPalette::Base);
    EXPECT_EQ(code.blockFormat().background().style(), Qt::SolidPattern);
    EXPECT_NE(code.blockFormat().background().color(), base);
    EXPECT_GT(code.blockFormat().bottomMargin(), 0);
    // Each line of the example is a text block of its own. The line above must have the same shade
    // and no margin below it, or a stripe of background would split the example.
    EXPECT_EQ(code.previous().blockFormat().background().color(), code.blockFormat().background().color());
    EXPECT_EQ(code.previous().blockFormat().bottomMargin(), 0); // one shade for the whole block
    EXPECT_EQ(code.next().blockFormat().background().style(), Qt::NoBrush);
    pHelp->close();
    Frame()->m_pHelp.reset(); // the next test opens it anew, at the beginning
}

// Help > Nobrel Help opens the user's guide, every section of it, and F1 the same window again.
TEST_F(Window, HelpShowsTheWholeGuide)
{
    // The guide opens at its beginning only in a new window, which is why the test before this one
    // discards its own.
    Frame()->ExecuteCommand(ID_HELP_GUIDE);
    nobrel::app::HelpWindow* pHelp = Frame()->m_pHelp.get();
    ASSERT_NE(pHelp, nullptr);
    EXPECT_TRUE(pHelp->isVisible());
    EXPECT_EQ(pHelp->windowTitle(), "Nobrel Help");
    const QString guide = nobrel::app::GuideText();
    const QString shown = pHelp->Browser()->toPlainText();
    int headings = 0;
    for (const QString& line : guide.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("## ")) || line.startsWith(QLatin1String("### "))) {
            ++headings;
            // section() drops the leading marks up to the first space and remove() the backquotes,
            // as the rendered text has neither: "## A `b` c" is looked for as "A b c".
            EXPECT_TRUE(shown.contains(line.section(QLatin1Char(' '), 1).remove(QLatin1Char('`'))))
                << line.toStdString();
        }
    // A lower limit, so that a guide that came back empty or cut short can't pass by giving the
    // loop nothing to check.
    EXPECT_GE(headings, 8);
    EXPECT_FALSE(guide.contains(QLatin1String("build/"))) << "the developers' tools are README's";
    EXPECT_EQ(pHelp->Browser()->verticalScrollBar()->value(), 0); // at the beginning
    pHelp->close();
    Frame()->ExecuteCommand(ID_HELP_GUIDE);
    // Closing only hides the window. The second command has to bring back the same object and not
    // build another.
    EXPECT_EQ(Frame()->m_pHelp.get(), pHelp);
    EXPECT_TRUE(pHelp->isVisible());
    pHelp->close();
}
