/*
 * Runs real threads through AfxBeginThread and checks how they end, who deletes them and that no
 * handle is left open. The worker functions talk to the tests through atomics on the test's stack,
 * so a test must see its thread finish before it returns. g_runs is shared by tests and is reset
 * before each use.
 */
#include "thread.h"

#include <atomic>

#include <gtest/gtest.h>

namespace {

std::atomic<int> g_runs{0};

UINT CountRun(LPVOID p)
{
    auto* stop = static_cast<std::atomic<bool>*>(p);
    while (!stop->load())
        Sleep(1);
    ++g_runs;
    return 0;
}

UINT WaitForCancel(LPVOID p)
{
    auto* seen = static_cast<std::atomic<bool>*>(p);
    while (!nobrel::platform::CurrentThreadCancelRequested())
        Sleep(1);
    // The request is cleared before seen is set, as the last act that touches the test's stack.
    nobrel::platform::ClearCurrentThreadCancel();
    *seen = true;
    return 0;
}

} // namespace

TEST(Thread, SuspendedThreadWithoutAutoDeleteCanBeWaitedForAndDeleted)
{
    const std::size_t handlesBefore = nobrel::platform::OpenHandleCount();
    std::atomic<bool> stop{false};
    g_runs = 0;
    CWinThread* pThread = AfxBeginThread(CountRun, &stop, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(pThread, nullptr);
    // Set while the thread is still suspended; once resumed, it could end and delete itself before
    // the flag changed.
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, 20), WAIT_TIMEOUT);
    stop = true;
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    delete pThread;
    EXPECT_EQ(nobrel::platform::OpenHandleCount(), handlesBefore);
}

TEST(Thread, AutoDeletingThreadCleansUpAfterItself)
{
    const std::size_t handlesBefore = nobrel::platform::OpenHandleCount();
    // With stop already true, the thread counts its run and ends at once.
    std::atomic<bool> stop{true};
    g_runs = 0;
    ASSERT_NE(AfxBeginThread(CountRun, &stop), nullptr);
    // Nothing can be waited on here, so the handle count is polled, for about a second at most.
    for (int i = 0; i < 500 && nobrel::platform::OpenHandleCount() != handlesBefore; ++i)
        Sleep(2);
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(nobrel::platform::OpenHandleCount(), handlesBefore);
}

TEST(Thread, CancelSynchronousIoReachesTheThread)
{
    std::atomic<bool> seen{false};
    CWinThread* pThread = AfxBeginThread(WaitForCancel, &seen, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    EXPECT_TRUE(CancelSynchronousIo(pThread->m_hThread));
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(seen.load());
    delete pThread;
}

TEST(Handles, UnknownHandlesFailCleanly)
{
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
    EXPECT_FALSE(CancelSynchronousIo(nullptr));
}
