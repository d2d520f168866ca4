#include "signal_close.h"

#include "image_transfer.h"
#include "stop_signals.h"

#include "wnd.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace nobrel::app {
namespace {

// Looked at again this often while something stands in the way of closing.
constexpr int kRetryMs = 50;

struct CloseState {
    QPointer<QWidget> pWindow; // closed instead of the station's window
};

CloseState& State()
{
    static CloseState state;
    return state;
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
    pMain->SendMessage(WM_CLOSE);
    // A window that would not close yet (a transfer still ending) is asked again.
    if (AfxGetMainWnd() == pMain)
        QTimer::singleShot(kRetryMs, QCoreApplication::instance(), &TryClose);
}

} // namespace

void CloseOnSignals()
{
    // The block cycles of a transfer do not pump events: they look at the stop request.
    WatchStopSignals(&RequestImageTransferStop, &TryClose);
}

void CloseWindowOnSignals(QWidget& window)
{
    State().pWindow = &window;
    CloseOnSignals();
}


} // namespace nobrel::app
