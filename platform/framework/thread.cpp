#include "thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace nobrel::platform {

extern thread_local ThreadObject* t_currentThread;

namespace {

// How long a Sleep(0) waits for a delivery at most, so that a loop around it
// still looks at its own state now and then should the GUI thread be held up.
constexpr std::chrono::milliseconds kLongestDeliveryWait{50};
// How long a worker waits awake for the delivery by a GUI thread that is
// awake: longer than a delivery takes, far shorter than a sleep and a wake-up.
constexpr std::chrono::microseconds kAwakeDelivery{20};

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

ThreadObject::ThreadObject() : m_cancelEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadObject::~ThreadObject()
{
    if (m_cancelEvent >= 0)
        close(m_cancelEvent);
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
    {
        const std::lock_guard delivery(m_deliveryLock); // a waiter is asleep or sees the flag
    }
    m_delivered.notify_all();
}

void ThreadObject::ClearCancel()
{
    std::lock_guard lock(m_cancelLock);
    m_cancel = false;
    Drain(m_cancelEvent);
}

void ThreadObject::MessagePosted()
{
    const std::lock_guard lock(m_deliveryLock);
    ++m_undelivered;
}

void ThreadObject::MessageDelivered()
{
    {
        const std::lock_guard lock(m_deliveryLock);
        --m_undelivered;
    }
    m_delivered.notify_all();
}

bool ThreadObject::AwaitDelivery()
{
    if (m_undelivered.load() <= 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + kAwakeDelivery;
    while (m_undelivered.load(std::memory_order_relaxed) > 0 && GuiThreadTakingPosts() &&
           std::chrono::steady_clock::now() < until)
        CpuRelax();
    std::unique_lock lock(m_deliveryLock);
    m_waited = true; // the processor is given up below, one way or the other
    m_delivered.wait_for(lock, kLongestDeliveryWait, [this] { return m_undelivered <= 0 || m_cancel.load(); });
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
