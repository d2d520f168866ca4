// A worker begun with AfxBeginThread, so that CancelSynchronousIo reaches it.
#pragma once

#include "thread.h"

#include <memory>

namespace serial_test {

class Worker {
public:
    Worker(AFX_THREADPROC proc, void* param)
        : thread_(AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED))
    {
        // Cleared while the thread is still suspended, or it could end first and delete its own
        // CWinThread, which thread_ deletes as well.
        thread_->m_bAutoDelete = FALSE;
    }
    ~Worker()
    {
        // A worker that was never started would leave the wait below hanging, so it is let run
        // first; ResumeThread on a running thread does nothing.
        thread_->ResumeThread();
        CancelSynchronousIo(handle());
        WaitForSingleObject(handle(), INFINITE);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    HANDLE handle() const { return thread_->m_hThread; }
    void start() { thread_->ResumeThread(); }
    bool ended_within(DWORD ms) const { return WaitForSingleObject(handle(), ms) == WAIT_OBJECT_0; }

private:
    std::unique_ptr<CWinThread> thread_;
};

} // namespace serial_test
