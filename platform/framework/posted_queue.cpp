#include "posted_queue.h"

#include "thread.h"

#include <chrono>
#include <thread>

namespace nobrel::platform {

bool PostedQueue::Push(QueuedMessage message)
{
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(message));
    ++m_size;
    return !m_lingering;
}

bool PostedQueue::Take(QueuedMessage& out, bool linger)
{
    std::unique_lock lock(m_lock);
    if (m_queue.empty()) {
        if (!linger)
            return false;
        m_lingering = true;
        lock.unlock();
        // Yielding, not spinning: the worker may be waiting for this very processor.
        const auto until = std::chrono::steady_clock::now() + kHandOffSpin;
        while (m_size.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        lock.lock();
        m_lingering = false; // a message pushed while it was set is in the queue: taken below
        if (m_queue.empty())
            return false;
    }
    out = std::move(m_queue.front());
    m_queue.pop_front();
    --m_size;
    return true;
}

void PostedQueue::Drain(const Deliver& deliver)
{
    bool fromWorker = false;
    QueuedMessage message;
    while (Take(message, fromWorker)) {
        deliver(message);
        fromWorker = message.poster != nullptr;
        if (message.poster)
            message.poster->MessageDelivered();
        message.poster.reset();
    }
}

} // namespace nobrel::platform
