// The waits of the port layer. Each also watches the calling thread's cancel
// event, so that CancelSynchronousIo ends it at once instead of at its bound.
#pragma once

#include "../framework/win_types.h"

#include <chrono>

namespace nobrel::platform {

// The longest single wait: an idle queue query, one slice of a blocked read
// or write. A polling loop then wakes at most twenty times a second.
constexpr std::chrono::milliseconds kLongestWait{50};

// How long a queue query that has nothing new may wait for input (and a
// failed one wait at all): kLongestWait, shortened alike when a test speeds
// the framework clock up (so that it stays 50 ms of that clock), and never
// more than 1 ms past the clock's next whole second, so that a caller's wait
// of whole seconds sees each second turn; nothing while a cancel is pending.
std::chrono::nanoseconds QueryWaitLimit();

// Waits up to `limit` for `events` on `fd` (-1: for the time and a cancel
// only). The fd's revents, or 0 when the time ran out or a cancel came.
short WaitForEvents(int fd, short events, std::chrono::nanoseconds limit);

} // namespace nobrel::platform
