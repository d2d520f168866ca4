#include "thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace nobrel::platform {

extern thread_local ThreadObject* t_currentThread;

namespace {

// How long a yield waits for a delivery at most, so that a loop around it
// still looks at its own state now and then.
constexpr timespec kLongestDeliveryWait{0, 50'000'000};

void Signal(int event)
{
    const std::uint64_t one = 1;
    if (event >= 0) {
        [[maybe_unused]] const ssize_t n = write(event, &one, sizeof one);
    }
}

void Drain(int event)
{
    std::uint64_t count = 0;
    if (event >= 0) {
        [[maybe_unused]] const ssize_t n = read(event, &count, sizeof count); // EAGAIN: nothing to drain
    }
}

} // namespace

ThreadObject::ThreadObject()
    : m_cancelEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_deliveredEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

ThreadObject::~ThreadObject()
{
    for (const int event : {m_cancelEvent, m_deliveredEvent})
        if (event >= 0)
            close(event);
}

std::shared_ptr<ThreadObject> CurrentThreadObject()
{
    return t_currentThread ? t_currentThread->shared_from_this() : nullptr;
}

void ThreadObject::Cancel()
{
    std::lock_guard lock(m_cancelLock);
    m_cancel = true;
    Signal(m_cancelEvent); // should it fail, the flag still stands, and every wait checks it first
}

void ThreadObject::ClearCancel()
{
    std::lock_guard lock(m_cancelLock);
    m_cancel = false;
    Drain(m_cancelEvent);
}

void ThreadObject::MessageDelivered()
{
    --m_undelivered;
    if (m_awaiting.load()) // seen before the count by a waiter that went to sleep
        Signal(m_deliveredEvent);
}

bool ThreadObject::AwaitDelivery()
{
    if (m_undelivered.load() <= 0)
        return false;
    m_waited = true; // the processor is given up below, one way or the other
    // Yielding, not spinning: the receiver may be waiting for this very processor.
    const auto until = std::chrono::steady_clock::now() + kHandOffSpin;
    while (m_undelivered.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    if (m_undelivered.load() <= 0)
        return true;
    m_awaiting = true;
    if (m_undelivered.load() > 0 && !m_cancel.load()) {
        pollfd watched[2] = {{m_deliveredEvent, POLLIN, 0}, {m_cancelEvent, POLLIN, 0}};
        ppoll(watched, 2, &kLongestDeliveryWait, nullptr);
    }
    m_awaiting = false;
    Drain(m_deliveredEvent); // also a late signal of a delivery seen before the wait
    return true;
}

DWORD ThreadObject::Wait(DWORD dwMilliseconds)
{
    std::unique_lock lock(m_lock);
    if (dwMilliseconds == INFINITE) {
        m_cv.wait(lock, [this] { return m_ended; });
        return WAIT_OBJECT_0;
    }
    return m_cv.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), [this] { return m_ended; }) ? WAIT_OBJECT_0
                                                                                                      : WAIT_TIMEOUT;
}

void ThreadObject::MarkEnded()
{
    std::lock_guard lock(m_lock);
    m_ended = true;
    m_cv.notify_all();
}

} // namespace nobrel::platform

CWinThread::CWinThread(AFX_THREADPROC pfn, LPVOID pParam)
    : m_pfn(pfn), m_pParam(pParam), m_object(std::make_shared<nobrel::platform::ThreadObject>())
{
    m_hThread = nobrel::platform::RegisterHandle(m_object);
}

CWinThread::~CWinThread()
{
    if (m_thread.joinable())
        m_thread.join();
    CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread()
{
    std::lock_guard lock(m_startLock);
    const DWORD previous = m_bStarted ? 0 : 1;
    m_bStarted = true;
    m_startCv.notify_all();
    return previous;
}

void CWinThread::Run()
{
    {
        std::unique_lock lock(m_startLock);
        m_startCv.wait(lock, [this] { return m_bStarted; });
    }
    nobrel::platform::t_currentThread = m_object.get();
    m_pfn(m_pParam);
    nobrel::platform::t_currentThread = nullptr;
    // Keep the kernel object alive past our own deletion so that waiters see the end.
    auto object = m_object;
    if (m_bAutoDelete) {
        m_thread.detach();
        delete this;
    }
    object->MarkEnded();
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT, DWORD dwCreateFlags, void*)
{
    auto* pThread = new CWinThread(pfnThreadProc, pParam);
    try {
        pThread->m_thread = std::thread(&CWinThread::Run, pThread);
    } catch (const std::system_error&) {
        delete pThread;
        return nullptr;
    }
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}
