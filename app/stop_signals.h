// SIGINT and SIGTERM turned into a call on the event loop's thread, for the
// window and the unattended station alike. The handler itself only writes a
// byte into a pipe and calls the hook, which must be safe in a handler.
#pragma once

#include <functional>

namespace nobrel::app {

// Installs the handlers now; onStop runs on the thread of the
// QCoreApplication (once it exists), at most once however many signals come.
void WatchStopSignals(void (*pfnInHandler)(), std::function<void()> onStop);

} // namespace nobrel::app
