#include "posted_queue.h"

#include "thread.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace nobrel::platform {

namespace {

// How long the GUI thread stays awake for the next post of the worker whose
// message it has just delivered, unless that worker goes to sleep in a wait
// for input first: it posts again within microseconds when it has more, and
// a sleep and a wake-up of both threads cost far more.
constexpr std::chrono::microseconds kLinger{60};

std::atomic<bool> g_bTakingPosts{false};

} // namespace

bool GuiThreadTakingPosts()
{
    return g_bTakingPosts.load(std::memory_order_relaxed);
}

bool PostedQueue::Push(QueuedMessage message)
{
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(message));
    m_size.fetch_add(1, std::memory_order_relaxed);
    return !m_lingering && !std::exchange(m_wakePending, true);
}

bool PostedQueue::Take(QueuedMessage& out, const ThreadObject* pLastPoster)
{
    std::unique_lock lock(m_lock);
    if (m_queue.empty() && pLastPoster) {
        m_lingering = true;
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kLinger;
        while (m_size.load(std::memory_order_relaxed) == 0 && !pLastPoster->WaitingForInput() &&
               std::chrono::steady_clock::now() < until)
            CpuRelax();
        lock.lock();
        m_lingering = false; // a message pushed meanwhile is in the queue: taken below
    }
    if (m_queue.empty()) {
        m_wakePending = false;
        return false;
    }
    out = std::move(m_queue.front());
    m_queue.pop_front();
    m_size.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void PostedQueue::WakeLost()
{
    std::lock_guard lock(m_lock);
    m_wakePending = false;
}

void PostedQueue::Drain(const Deliver& deliver)
{
    const bool bOuter = !g_bTakingPosts.exchange(true);
    QueuedMessage message;
    std::shared_ptr<ThreadObject> pLastPoster;
    while (Take(message, pLastPoster.get())) {
        deliver(message);
        if (message.poster)
            message.poster->MessageDelivered();
        pLastPoster = std::move(message.poster);
    }
    if (bOuter)
        g_bTakingPosts = false;
}

} // namespace nobrel::platform
