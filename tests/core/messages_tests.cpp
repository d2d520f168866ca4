#include "messages.h"
#include "thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Recorder : nobrel::platform::MessageSink {
    std::vector<std::pair<UINT, WPARAM>> seen;
    // Runs while the GUI thread processes events, the same thread that later reads the list, so
    // the list needs no lock.
    LRESULT OnPostedMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        seen.emplace_back(message, wParam);
        return 0;
    }
};

struct PostParams {
    HWND hWnd;
    int count;
};

// The index travels in wParam and the message alternates, so 7 arrives as WM_USER + 1 with wParam
// 7. The receiver can thus check the order and that each message kept its own parameter.
UINT PostMany(LPVOID p)
{
    auto* params = static_cast<PostParams*>(p);
    for (int i = 0; i < params->count; ++i)
        PostMessageA(params->hWnd, WM_USER + (i % 2), static_cast<WPARAM>(i), 0);
    return 0;
}

UINT AskBox(LPVOID p)
{
    *static_cast<int*>(p) = MessageBoxA(nullptr, "Error Reading Port!!!", "Communications Error", MB_OK | MB_ICONERROR);
    return 0;
}

// QCoreApplication keeps references to argc and argv for its whole life, so they are globals and
// not temporaries.
int g_argc = 1;
char g_arg0[] = "core_tests";
char* g_argv[] = {g_arg0, nullptr};

CWinThread* StartWaitable(AFX_THREADPROC proc, LPVOID p)
{
    // The thread starts suspended because m_bAutoDelete must be cleared before it can run. A short
    // worker could otherwise finish and delete its object before the caller waits on the handle.
    // The caller therefore owns the object and deletes it after the wait.
    CWinThread* t = AfxBeginThread(proc, p, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    return t;
}

// Gives up after 2000 rounds, at least about two seconds, and does not report it, so the caller
// has to check its condition afterwards.
void PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents();
        Sleep(1);
    }
}

} // namespace

// Counts the events that reach the GUI thread's objects, of any kind but Qt's own.
struct WakeUps : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() >= QEvent::User ? 1 : 0;
        return false;
    }
};

TEST(Messages, PostedFromAWorkerArriveOnceEachInOrderAfterOneWakeUp)
{
    QCoreApplication app(g_argc, g_argv);
    WakeUps wakeUps;
    app.installEventFilter(&wakeUps);
    Recorder sink;
    HWND hWnd = nobrel::platform::RegisterMessageSink(&sink);
    PostParams params{hWnd, 500};
    CWinThread* t = StartWaitable(PostMany, &params);
    WaitForSingleObject(t->m_hThread, INFINITE);
    delete t;
    PumpUntil([&] { return sink.seen.size() >= 500; });
    QCoreApplication::processEvents();
    EXPECT_EQ(wakeUps.count, 1); // the burst came before the GUI thread looked
    ASSERT_EQ(sink.seen.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(sink.seen[i].second, static_cast<WPARAM>(i));
        EXPECT_EQ(sink.seen[i].first, WM_USER + (i % 2));
    }
    nobrel::platform::UnregisterMessageSink(hWnd);
    EXPECT_FALSE(PostMessageA(hWnd, WM_USER, 0, 0));
}

TEST(Messages, WorkerBoxIsShownOnTheGuiThreadAndCancelEndsItsWait)
{
    QCoreApplication app(g_argc, g_argv);
    std::vector<nobrel::platform::MessageBoxRequest> shown;
    auto previous = nobrel::platform::SetMessageBoxHandler([&](const nobrel::platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });

    int result = 0;
    CWinThread* t = StartWaitable(AskBox, &result);
    // The worker is blocked in MessageBoxA until this pumping runs the handler; waiting for the
    // thread first would time out.
    PumpUntil([&] { return !shown.empty(); });
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    delete t;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].fromWorker);
    EXPECT_EQ(shown[0].caption, "Communications Error");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(result, IDOK);

    // Nobody pumps the GUI thread now: the worker waits until it is cancelled.
    shown.clear();
    t = StartWaitable(AskBox, &result);
    // The timeout shows that the worker really is waiting, so its end after the cancel comes from
    // the cancel.
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 50), WAIT_TIMEOUT);
    CancelSynchronousIo(t->m_hThread);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 1000), WAIT_OBJECT_0);
    delete t;
    nobrel::platform::SetMessageBoxHandler(previous);
}

namespace {

// The reader's way of handing items over: post, then yield until the GUI
// thread has taken the item, as often as asked.
struct HandOffs {
    HWND hWnd = nullptr;
    int count = 0;
    // Raised by the GUI thread and read by the worker; item i counts as taken once this is greater
    // than i.
    std::atomic<int> taken{0};
    std::atomic<long> yields{0};
    std::atomic<bool> stop{false};
};

UINT HandOver(LPVOID p)
{
    auto* h = static_cast<HandOffs*>(p);
    for (int i = 0; i < h->count && !h->stop; ++i) {
        PostMessageA(h->hWnd, WM_USER, static_cast<WPARAM>(i), 0);
        // At most one item is under way: item 0 is left when taken reaches 1, item 1 when it
        // reaches 2. The stop flag is tested here too, since a cancelled worker would otherwise
        // wait again for an item that nobody takes.
        while (h->taken.load() <= i && !h->stop) {
            Sleep(0);
            ++h->yields;
        }
    }
    return 0;
}

struct Taker : nobrel::platform::MessageSink {
    HandOffs& h;
    std::vector<WPARAM> seen;
    explicit Taker(HandOffs& handOffs) : h(handOffs) {}
    LRESULT OnPostedMessage(UINT, WPARAM wParam, LPARAM) override
    {
        seen.push_back(wParam);
        // This is what lets the worker go on to its next item.
        ++h.taken;
        return 0;
    }
};

} // namespace

TEST(Messages, AWorkerWaitingForItsHandOffSleepsUntilItIsTakenOrCancelled)
{
    QCoreApplication app(g_argc, g_argv);
    HandOffs h;
    Taker sink(h);
    h.hWnd = nobrel::platform::RegisterMessageSink(&sink);
    h.count = 1;
    CWinThread* t = StartWaitable(HandOver, &h);
    Sleep(200);                     // nobody pumps: the worker waits
    EXPECT_LE(h.yields.load(), 10); // about one a 50 ms, where a spin would count thousands
    PumpUntil([&] { return h.taken.load() == 1; });
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    delete t;

    // A cancel ends the wait at once; the loop around it decides what then.
    h.taken = 0;
    // The best of three trials is judged, so one slow turn of the scheduler does not fail the
    // test.
    long fastest = 1000;
    for (int trial = 0; trial < 3; ++trial) {
        h.stop = false;
        h.yields = 0;
        t = StartWaitable(HandOver, &h);
        while (h.yields.load() == 0)
            std::this_thread::yield(); // the first wait has ended by its bound: the next begins now
        Sleep(5);
        const auto cancelled = std::chrono::steady_clock::now();
        // The flag must be set before the cancel. A worker woken first could find it still false
        // and begin another wait.
        h.stop = true;
        CancelSynchronousIo(t->m_hThread);
        EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
        fastest = std::min<long>(
            fastest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled)
                         .count());
        delete t;
    }
    // The cancel comes about 5 ms into a wait of about 50 ms. Running out by itself would take
    // some 45 ms more, so less than 25 ms shows that the cancel ended it.
    EXPECT_LT(fastest, 25) << fastest;
    QCoreApplication::processEvents(); // the items left are dropped unread
    nobrel::platform::UnregisterMessageSink(h.hWnd);
}

TEST(Messages, HandOffsInQuickSuccessionAllArriveInOrderWhileTheGuiThreadRunsItsLoop)
{
    QCoreApplication app(g_argc, g_argv);
    HandOffs h;
    Taker sink(h);
    h.hWnd = nobrel::platform::RegisterMessageSink(&sink);
    h.count = 5000;
    CWinThread* t = StartWaitable(HandOver, &h);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit); // a lost item would stall the worker
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        if (h.taken.load() == h.count)
            QCoreApplication::quit();
    });
    done.start(10);
    QCoreApplication::exec();
    // If the loop was left by the 20 second limit, the worker is still waiting for an item; the
    // flag lets it end so that it can be joined.
    h.stop = true;
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    delete t;
    ASSERT_EQ(sink.seen.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(sink.seen[static_cast<std::size_t>(i)], static_cast<WPARAM>(i));
    nobrel::platform::UnregisterMessageSink(h.hWnd);
}

// A worker that asks for the box that is still on screen for it (or for
// another worker) gets IDOK at once; once that box is answered the next is
// shown again.
TEST(Messages, AWorkerBoxStillOnScreenIsNotStacked)
{
    QCoreApplication app(g_argc, g_argv);
    int calls = 0;
    int secondResult = 0;
    auto previous = nobrel::platform::SetMessageBoxHandler([&](const nobrel::platform::MessageBoxRequest&) {
        if (++calls == 1) { // while this box waits for its OK, another worker asks for the same
            CWinThread* second = StartWaitable(AskBox, &secondResult);
            // Polls with a zero timeout, because a blocking wait would hold up the GUI thread that
            // the second worker may need. If its box were shown as well, the handler would be
            // entered again and calls would already be 2 after the first round.
            while (WaitForSingleObject(second->m_hThread, 0) != WAIT_OBJECT_0) {
                QCoreApplication::processEvents();
                Sleep(1);
            }
            delete second;
        }
        return IDOK;
    });
    for (int expected : {1, 2}) {
        int result = 0;
        CWinThread* t = StartWaitable(AskBox, &result);
        PumpUntil([&] { return WaitForSingleObject(t->m_hThread, 0) == WAIT_OBJECT_0; });
        EXPECT_EQ(WaitForSingleObject(t->m_hThread, 1000), WAIT_OBJECT_0);
        delete t;
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(result, IDOK);
    }
    EXPECT_EQ(secondResult, IDOK);
    nobrel::platform::SetMessageBoxHandler(previous);
}
