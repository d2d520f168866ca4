// The waits of the port layer. Each also watches the calling thread's cancel
// event, so that CancelSynchronousIo ends it at once instead of at its bound.
#pragma once

#include "../framework/win_types.h"

#include <chrono>

namespace nobrel::platform {

// The longest single wait of a blocked write, and of a query while a test
// has the clock (which it may set by hand at any moment).
constexpr std::chrono::milliseconds kLongestWait{50};

// How long a queue query that has nothing new may wait for input (and a
// failed one wait at all): until 1 ms past the clock's next whole second, so
// that a caller's wait of whole seconds sees each second turn, and never more
// than a second; nothing while a cancel is pending. On a test clock at most
// kLongestWait of that clock.
std::chrono::nanoseconds QueryWaitLimit();

// Waits up to `limit` for `events` on `fd` (-1: for the time and a cancel
// only). The fd's revents, or 0 when the time ran out or a cancel came.
short WaitForEvents(int fd, short events, std::chrono::nanoseconds limit);

} // namespace nobrel::platform
