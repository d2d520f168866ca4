// Worker threads: CWinThread and AfxBeginThread.
//
// A thread object deletes itself when its thread ends unless m_bAutoDelete is
// FALSE. To wait for a thread safely, start it with CREATE_SUSPENDED, clear
// m_bAutoDelete, then ResumeThread; m_hThread is signalled when it has ended.
#pragma once

#include "win_types.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using AFX_THREADPROC = UINT (*)(LPVOID);

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr DWORD CREATE_SUSPENDED = 0x4;

namespace nobrel::platform {

// The kernel side of a thread: signalled when it ends, cancellable. A cancel
// also makes an event descriptor readable, so that the layer's waits can
// watch it beside their own descriptor and end at once.
class ThreadObject : public KernelObject {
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

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_ended = false;
    std::mutex m_cancelLock; // keeps m_cancel and the event's state together
    const int m_cancelEvent;
};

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
