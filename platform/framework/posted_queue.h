// The posted messages on their way to the GUI thread, in posting order.
//
// One wake-up event serves every message posted until the GUI thread takes
// the last of them: a burst of posts wakes it once, and a message posted
// while it drains the queue, or lingers a few microseconds after delivering
// a worker's message for that worker's next, is delivered in the same turn.
#pragma once

#include "messages.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace nobrel::platform {

class ThreadObject;

struct QueuedMessage {
    HWND hWnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<ThreadObject> poster; // told of the delivery; null for the GUI thread's own
};

class PostedQueue {
public:
    using Deliver = std::function<void(const QueuedMessage&)>;

    // Queues the message; true when the GUI thread must be woken to drain
    // the queue, false when a wake-up is on its way or a drain will take it.
    bool Push(QueuedMessage message);
    // On the GUI thread: delivers every queued message in order, those
    // posted meanwhile included, one at a time: a nested event loop in a
    // handler delivers none of them (the drain goes on once it returns).
    void Drain(const Deliver& deliver);
    // The wake-up sent was dropped undelivered.
    void WakeLost();

private:
    // Lingers for the next message of the worker that posted the last.
    bool Take(QueuedMessage& out, const ThreadObject* pLastPoster);

    std::mutex m_lock;
    std::deque<QueuedMessage> m_queue;
    bool m_wakePending = false; // a wake-up is posted and the queue not yet found empty
    bool m_lingering = false;   // the GUI thread is awake for the next message: no wake-up needed
    std::atomic<std::size_t> m_size{0};
};

} // namespace nobrel::platform
