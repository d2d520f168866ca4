// The posted messages on their way to the GUI thread, in posting order.
//
// A message from a worker is usually followed at once by the next: the
// reader hands one item over and posts again as soon as it has been taken.
// So after delivering a worker's message the GUI thread lingers a few
// microseconds, yielding, for the next one and delivers it straight away,
// instead of going back to sleep in its event loop only to be woken again;
// a message posted meanwhile needs no event of its own.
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
    // the queue, false when it is lingering and takes it anyway.
    bool Push(QueuedMessage message);
    // On the GUI thread: delivers every queued message in order, and those
    // that follow while it lingers. A message's handler may run a nested
    // event loop that drains too.
    void Drain(const Deliver& deliver);

private:
    bool Take(QueuedMessage& out, bool linger);

    std::mutex m_lock;
    std::deque<QueuedMessage> m_queue;
    bool m_lingering = false;
    std::atomic<std::size_t> m_size{0};
};

} // namespace nobrel::platform
