#include "messages.h"

#include "posted_queue.h"
#include "thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace nobrel::platform {
namespace {

// Wakes the GUI thread to drain the queue of posted messages.
const QEvent::Type kDrainPosted = static_cast<QEvent::Type>(QEvent::User + 0x401);

// The poster makes the wake-up event under this lock and the receiver takes
// it before it looks at the event: that orders the two for every checker,
// whatever Qt locks inside.
std::mutex g_eventLock;
std::mutex g_sinkLock;
std::map<HWND, MessageSink*> g_sinks;
std::uintptr_t g_nextWindow = 0x10;
PostedQueue g_posted;

// A wake-up that Qt drops unhandled (its application has gone) is lost: the
// next post must send one again.
class DrainEvent : public QEvent {
public:
    DrainEvent() : QEvent(kDrainPosted) {}
    ~DrainEvent() override
    {
        if (!m_bTaken)
            g_posted.WakeLost();
    }
    DrainEvent(const DrainEvent&) = delete;
    DrainEvent& operator=(const DrainEvent&) = delete;
    bool m_bTaken = false;
};

// One receiver for every posted message keeps them in posting order.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override;
};

Dispatcher* GetDispatcher()
{
    // Created on first use from the GUI thread (RegisterMessageSink runs there).
    static Dispatcher* s_dispatcher = [] {
        auto* d = new Dispatcher;
        if (QCoreApplication::instance())
            d->moveToThread(QCoreApplication::instance()->thread());
        return d;
    }();
    return s_dispatcher;
}

std::mutex g_handlerLock;
MessageBoxHandler g_handler = WriteMessageBoxToStderr;

MessageBoxHandler CurrentHandler()
{
    std::lock_guard lock(g_handlerLock);
    return g_handler;
}

bool OnGuiThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

struct PendingBox {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    int result = IDOK;
};

// The boxes asked for by workers that are on screen now; GUI thread only.
std::multiset<std::pair<std::string, std::string>>& OpenWorkerBoxes()
{
    static std::multiset<std::pair<std::string, std::string>> s_open;
    return s_open;
}

// Held while a worker builds the call that shows its box, and taken by the
// call before it reads what the worker gave it: the two are ordered for every
// checker, whatever Qt locks inside.
std::mutex g_workerBoxLock;

int ShowFromWorker(MessageBoxRequest request)
{
    auto pending = std::make_shared<PendingBox>();
    auto handler = CurrentHandler();
    std::unique_lock order(g_workerBoxLock);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending, handler, request] {
            {
                const std::lock_guard built(g_workerBoxLock);
            }
            // The same box again while the last one waits for its OK says
            // nothing new: a worker told twice over does not stack boxes.
            auto& open = OpenWorkerBoxes();
            const std::pair<std::string, std::string> key{request.caption, request.text};
            int result = IDOK;
            if (open.count(key) == 0) {
                const auto at = open.insert(key);
                result = handler(request);
                open.erase(at);
            }
            std::lock_guard lock(pending->lock);
            pending->done = true;
            pending->result = result;
            pending->cv.notify_all();
        },
        Qt::QueuedConnection);
    order.unlock();
    std::unique_lock lock(pending->lock);
    while (!pending->done) {
        if (CurrentThreadCancelRequested()) {
            ClearCurrentThreadCancel();
            return IDOK;
        }
        pending->cv.wait_for(lock, std::chrono::milliseconds(5));
    }
    return pending->result;
}

bool Dispatcher::event(QEvent* e)
{
    bool bDrain = false;
    {
        std::lock_guard lock(g_eventLock);
        bDrain = e->type() == kDrainPosted;
    }
    if (!bDrain)
        return QObject::event(e);
    static_cast<DrainEvent*>(e)->m_bTaken = true;
    g_posted.Drain([](const QueuedMessage& m) {
        MessageSink* pSink = nullptr;
        {
            std::lock_guard lock(g_sinkLock);
            auto it = g_sinks.find(m.hWnd);
            pSink = it == g_sinks.end() ? nullptr : it->second;
        }
        if (pSink) // a window gone by now drops its message
            pSink->OnPostedMessage(m.message, m.wParam, m.lParam);
    });
    return true;
}

} // namespace

HWND RegisterMessageSink(MessageSink* pSink)
{
    GetDispatcher();
    std::lock_guard lock(g_sinkLock);
    HWND hWnd = reinterpret_cast<HWND>(g_nextWindow);
    g_nextWindow += 4;
    g_sinks[hWnd] = pSink;
    return hWnd;
}

void UnregisterMessageSink(HWND hWnd)
{
    std::lock_guard lock(g_sinkLock);
    g_sinks.erase(hWnd);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    auto previous = std::move(g_handler);
    g_handler = handler ? std::move(handler) : MessageBoxHandler(WriteMessageBoxToStderr);
    return previous;
}

int WriteMessageBoxToStderr(const MessageBoxRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return IDOK;
}

} // namespace nobrel::platform

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    using namespace nobrel::platform;
    {
        std::lock_guard lock(g_sinkLock);
        if (!g_sinks.count(hWnd)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    std::shared_ptr<ThreadObject> poster = CurrentThreadObject();
    if (poster)
        poster->MessagePosted();
    // One wake-up event for all that is posted until the queue is drained.
    if (!g_posted.Push({hWnd, Msg, wParam, lParam, std::move(poster)}))
        return TRUE;
    QEvent* wake = nullptr;
    {
        std::lock_guard lock(g_eventLock);
        wake = new DrainEvent;
    }
    QCoreApplication::postEvent(GetDispatcher(), wake);
    return TRUE;
}

int MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    using namespace nobrel::platform;
    MessageBoxRequest request{lpText ? lpText : "", lpCaption ? lpCaption : "", uType, !OnGuiThread()};
    if (!request.fromWorker)
        return CurrentHandler()(request);
    return ShowFromWorker(std::move(request));
}
