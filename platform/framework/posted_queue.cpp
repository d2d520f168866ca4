#include "posted_queue.h"

#include "thread.h"

#include <utility>

namespace nobrel::platform {

bool PostedQueue::Push(QueuedMessage message)
{
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(message));
    return !std::exchange(m_wakePending, true);
}

bool PostedQueue::Take(QueuedMessage& out)
{
    std::lock_guard lock(m_lock);
    if (m_queue.empty()) {
        m_wakePending = false;
        return false;
    }
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void PostedQueue::WakeLost()
{
    std::lock_guard lock(m_lock);
    m_wakePending = false;
}

void PostedQueue::Drain(const Deliver& deliver)
{
    QueuedMessage message;
    while (Take(message)) {
        deliver(message);
        if (message.poster)
            message.poster->MessageDelivered();
        message.poster.reset();
    }
}

} // namespace nobrel::platform
