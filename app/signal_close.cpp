#include "signal_close.h"

#include "image_transfer.h"

#include "wnd.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace nobrel::app {
namespace {

// Looked at again this often while something stands in the way of closing.
constexpr int kRetryMs = 50;

// All a signal handler may touch: the pipe's ends.
int g_wakeRead = -1;
int g_wakeWrite = -1;

struct CloseState {
    std::function<void()> before;
    bool requested = false;
    QPointer<QWidget> pWindow; // closed instead of the station's window
};

CloseState& State()
{
    static CloseState state;
    return state;
}

void OnStopSignal(int)
{
    const int saved = errno;
    // The block cycles of a transfer do not pump events: they look at this.
    RequestImageTransferStop();
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

// Closing is safe once start-up is over (the window shown), from the main
// loop only (not from under a dialog's or menu's own loop), and while nothing
// holds the window disabled.
bool MayCloseNow(CWnd* pMain)
{
    return pMain && pMain->IsWindowVisible() && pMain->IsWindowEnabled() && !QApplication::activeModalWidget() &&
           QThread::currentThread()->loopLevel() <= 1;
}

void TryClose()
{
    // A modal dialog is cancelled, and the close waits until its caller has gone on.
    if (QWidget* pModal = QApplication::activeModalWidget()) {
        if (auto* pDialog = qobject_cast<QDialog*>(pModal))
            pDialog->reject();
        else
            pModal->close();
        QTimer::singleShot(kRetryMs, QCoreApplication::instance(), &TryClose);
        return;
    }
    if (QWidget* pWindow = State().pWindow) {
        if (pWindow->isVisible())
            pWindow->close();
        else // not shown yet
            QTimer::singleShot(kRetryMs, QCoreApplication::instance(), &TryClose);
        return;
    }
    CWnd* pMain = AfxGetMainWnd();
    if (!MayCloseNow(pMain)) {
        QTimer::singleShot(kRetryMs, QCoreApplication::instance(), &TryClose);
        return;
    }
    if (auto before = std::exchange(State().before, nullptr))
        before();
    pMain->SendMessage(WM_CLOSE);
    // A window that would not close yet (a transfer still ending) is asked again.
    if (AfxGetMainWnd() == pMain)
        QTimer::singleShot(kRetryMs, QCoreApplication::instance(), &TryClose);
}

void OnWake()
{
    char sink[16];
    while (::read(g_wakeRead, sink, sizeof sink) > 0) {
    }
    if (State().requested)
        return;
    State().requested = true;
    TryClose();
}

void WatchWakePipe()
{
    auto* pNotifier = new QSocketNotifier(g_wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(pNotifier, &QSocketNotifier::activated, pNotifier, &OnWake);
}

} // namespace

void CloseOnSignals()
{
    if (g_wakeRead >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Runs as the QApplication is built (at once if it exists): a byte written before is read then.
    qAddPreRoutine(&WatchWakePipe);
}

void CloseWindowOnSignals(QWidget& window)
{
    State().pWindow = &window;
    CloseOnSignals();
}

void SetBeforeSignalClose(std::function<void()> before)
{
    State().before = std::move(before);
}

} // namespace nobrel::app
