// Commands: routing order, greying of unhandled commands in menus, toolbar and
// keys, update handlers, the bars' own commands and the status prompts.
#include "test_classes.h"

#include <QAction>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace nobrel::test {
namespace {

using RoutingTest = OpenAppTest;

// Sends commands into an open frame by direct call, menu item, toolbar button and key, then
// compares the shared event log or the state of the items. Handlers append to that log, so a test
// that runs several cases clears it between them. Check marks, indicator panes and recent-file
// entries catch up during an idle update, which tests either call directly or let a short event
// loop perform.
TEST_F(RoutingTest, CommandGoesToViewThenDocumentThenFrameThenApplication)
{
    // The log is compared with a single entry, so a command that went on to a second handler would
    // fail: ID_TEST_ALL must leave "view" and nothing after it.
    const std::pair<UINT, const char*> cases[] = {
        {ID_TEST_ALL, "view"}, {ID_TEST_DOC, "document"}, {ID_TEST_FRAME, "frame"}, {ID_TEST_APP, "app"}};
    for (const auto& [nID, handler] : cases) {
        EventLog().clear();
        EXPECT_TRUE(frame->ExecuteCommand(nID)) << nID;
        EXPECT_EQ(EventLog(), std::vector<std::string>{handler}) << nID;
    }
}

TEST_F(RoutingTest, MenuItemsFollowWhetherAnyoneHandlesTheirCommand)
{
    const std::pair<UINT, bool> cases[] = {
        {ID_TEST_ALL, true},    {ID_TEST_APP, true},   {ID_FILE_NEW, true},     {ID_FILE_SAVE, true},
        {ID_APP_EXIT, true},    {ID_EDIT_CUT, false},  {ID_EDIT_COPY, false},   {ID_EDIT_PASTE, false},
        {ID_TEST_VETOED, false}, {ID_FILE_MRU_FILE1, false}};
    for (const auto& [nID, enabled] : cases) {
        QAction* item = frame->FindMenuItem(nID);
        // Stops the test before a missing item would be dereferenced.
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_EQ(item->isEnabled(), enabled) << nID;
    }
}

TEST_F(RoutingTest, UnhandledCommandsAreDisabledOnTheToolbar)
{
    const std::pair<UINT, bool> cases[] = {{ID_FILE_NEW, true},  {ID_FILE_OPEN, true},  {ID_FILE_SAVE, true},
                                           {ID_EDIT_CUT, false}, {ID_EDIT_COPY, false}, {ID_EDIT_PASTE, false}};
    for (const auto& [nID, enabled] : cases) {
        QAction* button = frame->m_wndToolBar.GetButtonAction(nID);
        ASSERT_NE(button, nullptr) << nID;
        EXPECT_EQ(button->isEnabled(), enabled) << nID;
    }
}

TEST_F(RoutingTest, DisabledCommandsDoNotRunFromMenuKeyOrCode)
{
    // The log is read once after four attempts, by code, by menu and by two keys, so none of them
    // may have reached a handler.
    EXPECT_FALSE(frame->ExecuteCommand(ID_TEST_VETOED));
    frame->FindMenuItem(ID_TEST_VETOED)->trigger();
    EXPECT_FALSE(frame->TranslateAccelerator(FVIRTKEY | FCONTROL, 'C'));
    EXPECT_FALSE(frame->TranslateAccelerator(FVIRTKEY, VK_F6));
    EXPECT_TRUE(EventLog().empty());

    // The counterpart that must work: without it, an accelerator table that translated nothing
    // would pass the refusals above.
    EXPECT_TRUE(frame->TranslateAccelerator(FVIRTKEY | FCONTROL, 'T'));
    EXPECT_EQ(EventLog(), std::vector<std::string>{"view"});
}

TEST_F(RoutingTest, AcceleratorKeysRunTheirCommandThroughTheKeyboard)
{
    QWidget* window = frame->GetWidget();
    window->activateWindow();
    // The keys are sent to an active window; if activation never comes, the test stops here
    // instead of blaming the accelerators.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier); // unhandled: nothing
    QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(EventLog(), std::vector<std::string>{"view"});
}

TEST_F(RoutingTest, ViewMenuTogglesTheBarsAndTheirCheckMarks)
{
    // Each bar is hidden by a direct command and shown again through its menu item, so both routes
    // are covered and the bar ends as it began.
    for (UINT nID : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        QAction* item = frame->FindMenuItem(nID);
        CControlBar* bar = frame->GetControlBar(nID);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(item->isChecked()) << nID;

        ASSERT_TRUE(frame->ExecuteCommand(nID));
        // The command changes the bar; the check mark is compared after the idle update has
        // brought it into line.
        frame->OnIdleUpdateCmdUI();
        EXPECT_TRUE(bar->GetWidget()->isHidden()) << nID;
        EXPECT_FALSE(item->isChecked()) << nID;

        item->trigger();
        frame->OnIdleUpdateCmdUI();
        EXPECT_FALSE(bar->GetWidget()->isHidden()) << nID;
        EXPECT_TRUE(item->isChecked()) << nID;
    }
}

TEST_F(RoutingTest, StatusBarShowsThePromptOfTheHighlightedCommandElseReady)
{
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Ready");
    QAction* item = frame->FindMenuItem(ID_FILE_NEW);
    // Sends the item's status tip to the menu bar as highlighting it would, so the text must
    // travel from there to the frame's status bar.
    item->showStatusText(frame->GetWidget()->findChild<QMenuBar*>());
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Create a new document");

    // An empty tip is what Qt sends when the highlight leaves an item; it must bring back "Ready",
    // not a blank pane.
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(frame->GetWidget(), &leave);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Ready");
}

TEST_F(RoutingTest, ToolbarButtonsCarryTooltipsAndPromptsFromTheirStrings)
{
    QAction* button = frame->m_wndToolBar.GetButtonAction(ID_FILE_NEW);
    EXPECT_EQ(button->toolTip(), QStringLiteral("New"));
    EXPECT_EQ(button->statusTip(), QStringLiteral("Create a new document"));
    EXPECT_FALSE(button->icon().isNull());
    // Separators count as items: six buttons and one separator give 7, with the separator at index
    // 3 after New, Open and Save.
    EXPECT_EQ(frame->m_wndToolBar.GetCount(), 7);
    EXPECT_EQ(frame->m_wndToolBar.GetItemID(3), ID_SEPARATOR);

    // Clearing the style bits must take effect on buttons that already exist, and at once, since
    // no idle update runs before the checks.
    frame->m_wndToolBar.SetBarStyle(frame->m_wndToolBar.GetBarStyle() & ~(CBRS_TOOLTIPS | CBRS_FLYBY));
    EXPECT_TRUE(button->toolTip().isEmpty());
    EXPECT_TRUE(button->statusTip().isEmpty());
}

// Updates in the event loop itself, which must go idle for them.
int UpdatesWhileRunning(TestView* view, int milliseconds)
{
    // Zeroed on entry, so the result covers this run alone; work queued before the call is still
    // handled inside the loop and counted.
    view->m_nVetoUpdates = 0;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return view->m_nVetoUpdates;
}

TEST_F(RoutingTest, BarsFollowInputCommandsAndPostedMessagesButNoTimer)
{
    UpdatesWhileRunning(view, 400); // what opening the window brought
    QTimer ticker;
    // In 600 ms this timer wakes the loop about 60 times, and none of these wake-ups may cause an
    // update. It keeps running through the causes below, where an update per tick would break the
    // upper limit.
    ticker.start(10);
    EXPECT_EQ(UpdatesWhileRunning(view, 600), 0);

    const std::vector<std::pair<const char*, std::function<void()>>> causes = {
        {"key", [&] { QTest::keyClick(frame->GetWidget(), Qt::Key_A); }},
        {"command", [&] { frame->ExecuteCommand(ID_TEST_ALL); }},
        {"posted message", [&] { PostMessageA(frame->GetSafeHwnd(), WM_TEST_POSTED, 7, 0); }},
    };
    for (const auto& [name, cause] : causes) {
        // The cause comes before the counter is zeroed, so the updates counted are those that
        // follow once the loop runs.
        cause();
        const int updates = UpdatesWhileRunning(view, 600);
        EXPECT_GE(updates, 1) << name;
        EXPECT_LE(updates, 2) << name; // once for the cause, not once per tick
    }

    QTimer poster; // a busy line: a hand-off every few milliseconds
    QObject::connect(&poster, &QTimer::timeout, [&] { PostMessageA(frame->GetSafeHwnd(), WM_TEST_POSTED, 7, 0); });
    // About 200 messages arrive in 600 ms. At five updates a second that allows 3, and the limit
    // of 4 leaves room for one at the edge of the interval.
    poster.start(3);
    const int updates = UpdatesWhileRunning(view, 600);
    EXPECT_GE(updates, 2);
    EXPECT_LE(updates, 4); // at most five a second
}

TEST_F(RoutingTest, IndicatorPanesShowTheirTextOnlyWhileTheLockIsOn)
{
    // The provider is shared beyond this test, so the one it replaces is kept and put back at the
    // end. The checks between are EXPECTs, which do not return early and skip that step.
    auto previous = nobrel::platform::SetKeyLockProvider([](UINT nID) { return nID == ID_INDICATOR_NUM; });
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), "");
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2), "NUM");
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(3), "");
    nobrel::platform::SetKeyLockProvider(std::move(previous));
}

TEST_F(RoutingTest, RecentFileMenuIsGreyedWhileEmptyAndListsAtMostFourEntries)
{
    QAction* placeholder = frame->FindMenuItem(ID_FILE_MRU_FILE1);
    EXPECT_EQ(placeholder->text(), QStringLiteral("Recent File"));
    EXPECT_FALSE(placeholder->isEnabled());

    // Five names go in and four stay, newest first: f, e, c&d, b, while a.raw drops out. The
    // ampersand in c&d is doubled in the menu text because a single one would mark a mnemonic, as
    // it does before the entry number.
    for (const char* name : {"/tmp/a.raw", "/tmp/b.raw", "/tmp/c&d.raw", "/tmp/e.raw", "/tmp/f.raw"})
        app.AddToRecentFileList(name);
    frame->OnIdleUpdateCmdUI();
    const char* expected[] = {"&1 f.raw", "&2 e.raw", "&3 c&&d.raw", "&4 b.raw"};
    for (UINT i = 0; i < 4; ++i) {
        QAction* entry = frame->FindMenuItem(ID_FILE_MRU_FILE1 + i);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->text(), QString::fromUtf8(expected[i]));
        EXPECT_TRUE(entry->isEnabled());
    }
    // The ID after the fourth entry must have no menu item, so the fifth name is not merely
    // hidden.
    EXPECT_EQ(frame->FindMenuItem(ID_FILE_MRU_FILE1 + 4), nullptr);
    EXPECT_FALSE(placeholder->isVisible());
}

} // namespace
} // namespace nobrel::test
