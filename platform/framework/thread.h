// Worker threads: CWinThread and AfxBeginThread.
//
// A thread object deletes itself when its thread ends unless m_bAutoDelete is
// FALSE. To wait for a thread safely, start it with CREATE_SUSPENDED, clear
// m_bAutoDelete, then ResumeThread; m_hThread is signalled when it has ended.
#pragma once

#include "win_types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

using AFX_THREADPROC = UINT (*)(LPVOID);

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr DWORD CREATE_SUSPENDED = 0x4;

namespace nobrel::platform {

// The kernel side of a thread: signalled when it ends, cancellable. A cancel
// also makes an event descriptor readable, so that the layer's waits can
// watch it beside their own descriptor and end at once. It also counts the
// messages the thread has posted that are not delivered yet, for Sleep(0).
class ThreadObject : public KernelObject, public std::enable_shared_from_this<ThreadObject> {
public:
    ThreadObject();
    ~ThreadObject() override;
    ThreadObject(const ThreadObject&) = delete;
    ThreadObject& operator=(const ThreadObject&) = delete;

    DWORD Wait(DWORD dwMilliseconds) override;
    void Cancel() override;
    void ClearCancel();
    void MarkEnded();
    // Readable exactly while a cancel is pending; -1 when none could be had.
    int CancelEvent() const { return m_cancelEvent; }
    std::atomic<bool> m_cancel{false};

    // A message the thread posted is queued; delivered (or dropped).
    void MessagePosted();
    void MessageDelivered();
    // Sleeps while a posted message is undelivered, until its delivery, a
    // cancel or a bound; false at once when none is. While the GUI thread is
    // awake taking posts it waits awake a few microseconds first.
    bool AwaitDelivery();
    // The thread slept in one of the layer's waits since it last asked.
    void MarkWaited() { m_waited = true; }
    bool TakeWaited() { return std::exchange(m_waited, false); }
    // The thread is asleep in one of the layer's waits for input (or a time).
    void SetWaitingForInput(bool bWaiting) { m_waitingForInput.store(bWaiting, std::memory_order_relaxed); }
    bool WaitingForInput() const { return m_waitingForInput.load(std::memory_order_relaxed); }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_ended = false;
    std::mutex m_cancelLock; // keeps m_cancel and the event's state together
    const int m_cancelEvent;
    std::mutex m_deliveryLock; // changes of m_undelivered, and a delivery's or a cancel's wake-up
    std::condition_variable m_delivered;
    std::atomic<int> m_undelivered{0};
    bool m_waited = false; // touched by the thread itself only
    std::atomic<bool> m_waitingForInput{false};
};

// The GUI thread is awake delivering posted messages (or lingering for the
// next): a worker's message is taken within microseconds.
bool GuiThreadTakingPosts();

// A pause for a short busy wait on another processor's store.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The thread object of the calling thread; null on a thread not begun by AfxBeginThread.
std::shared_ptr<ThreadObject> CurrentThreadObject();

} // namespace nobrel::platform

class CWinThread {
public:
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    DWORD ResumeThread();

    HANDLE m_hThread = INVALID_HANDLE_VALUE;
    BOOL m_bAutoDelete = TRUE;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, void*);
    CWinThread(AFX_THREADPROC pfn, LPVOID pParam);
    void Run();

    AFX_THREADPROC m_pfn;
    LPVOID m_pParam;
    std::shared_ptr<nobrel::platform::ThreadObject> m_object;
    std::mutex m_startLock;
    std::condition_variable m_startCv;
    bool m_bStarted = false;
    std::thread m_thread;
};

// Null when the thread cannot be begun.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);
