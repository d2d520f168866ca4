/*
 * Waits by running Qt's event loop in short slices, so queued events are delivered meanwhile.
 */
#include "event_pump.h"

#include <QCoreApplication>
#include <QThread>

namespace nobrel::test {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even with
        // no time left.
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

} // namespace nobrel::test
