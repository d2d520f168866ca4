#include "stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace nobrel::app {
namespace {

// All a signal handler may touch: the pipe's ends and the hook.
int g_wakeRead = -1;
int g_wakeWrite = -1;
void (*g_pfnInHandler)() = nullptr;

std::function<void()>& OnStop()
{
    static std::function<void()> onStop;
    return onStop;
}

void OnStopSignal(int)
{
    const int saved = errno;
    if (g_pfnInHandler)
        g_pfnInHandler();
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

void OnWake()
{
    char sink[16];
    while (::read(g_wakeRead, sink, sizeof sink) > 0) {
    }
    if (auto onStop = std::exchange(OnStop(), nullptr))
        onStop();
}

void WatchWakePipe()
{
    auto* pNotifier = new QSocketNotifier(g_wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(pNotifier, &QSocketNotifier::activated, pNotifier, &OnWake);
}

} // namespace

void WatchStopSignals(void (*pfnInHandler)(), std::function<void()> onStop)
{
    if (g_wakeRead >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
    g_pfnInHandler = pfnInHandler;
    OnStop() = std::move(onStop);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Runs as the application is built (at once if it exists): a byte written before is read then.
    qAddPreRoutine(&WatchWakePipe);
}

} // namespace nobrel::app
