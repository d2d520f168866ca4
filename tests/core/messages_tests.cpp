#include "messages.h"
#include "thread.h"

#include <QCoreApplication>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Recorder : nobrel::platform::MessageSink {
    std::vector<std::pair<UINT, WPARAM>> seen;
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

int g_argc = 1;
char g_arg0[] = "core_tests";
char* g_argv[] = {g_arg0, nullptr};

CWinThread* StartWaitable(AFX_THREADPROC proc, LPVOID p)
{
    CWinThread* t = AfxBeginThread(proc, p, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    return t;
}

void PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents();
        Sleep(1);
    }
}

} // namespace

TEST(Messages, PostedFromAWorkerArriveOnceEachInOrder)
{
    QCoreApplication app(g_argc, g_argv);
    Recorder sink;
    HWND hWnd = nobrel::platform::RegisterMessageSink(&sink);
    PostParams params{hWnd, 500};
    CWinThread* t = StartWaitable(PostMany, &params);
    WaitForSingleObject(t->m_hThread, INFINITE);
    delete t;
    PumpUntil([&] { return sink.seen.size() >= 500; });
    QCoreApplication::processEvents();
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
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 50), WAIT_TIMEOUT);
    CancelSynchronousIo(t->m_hThread);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 1000), WAIT_OBJECT_0);
    delete t;
    nobrel::platform::SetMessageBoxHandler(previous);
}
