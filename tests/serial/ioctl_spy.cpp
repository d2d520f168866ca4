// Apart from the tests: the kernel's termios2 request numbers need its own
// termios record, which cannot be declared beside <termios.h>.
#include "ioctl_spy.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <mutex>
#include <optional>

namespace serial_test {
namespace {

// Past this, a layer still waiting on a stuck queue would wait for good.
constexpr auto kStuckLimit = std::chrono::seconds(5);

// One lock guards all of this, because the ioctl below may be entered from several threads at
// once.
struct Spy {
    std::mutex lock;
    bool on = false;
    std::vector<SettingsRequest> requests;
    OutputQueue queue;
    std::size_t next = 0;
    std::optional<std::chrono::steady_clock::time_point> stuck_since;
    bool waited_on_stuck = false;
};

// A function-local static is built on first use, so an ioctl made during static initialisation
// still finds it ready.
Spy& spy()
{
    static Spy instance;
    return instance;
}

// Requests that set no terminal settings give nullopt and go unrecorded.
std::optional<SettingsRequest> settings_request(unsigned long request)
{
    switch (request) {
    case TCSETS:
    case TCSETS2:
        return SettingsRequest::at_once;
    case TCSETSW:
    case TCSETSW2:
        return SettingsRequest::after_output;
    case TCSETSF:
    case TCSETSF2:
        return SettingsRequest::flushing;
    default:
        return std::nullopt;
    }
}

// The next count of the queue, or none to ask the device itself.
std::optional<int> queued_output(Spy& s)
{
    // With counts {40, 25, 25, 9, 0} the first five queries get these values and the sixth goes to
    // the device.
    if (s.next < s.queue.counts.size())
        return s.queue.counts[s.next++];
    // The empty check also protects back() below, which needs at least one count.
    if (!s.queue.stuck || s.queue.counts.empty())
        return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (!s.stuck_since)
        s.stuck_since = now;
    if (now - *s.stuck_since < kStuckLimit)
        return s.queue.counts.back();
    // Answering 0 releases a caller that waits for an empty queue, so the test can report the flag
    // instead of hanging.
    s.waited_on_stuck = true;
    return 0;
}

} // namespace

void spy_start(OutputQueue queue)
{
    Spy& s = spy();
    std::lock_guard guard(s.lock);
    s.on = true;
    s.requests.clear();
    s.queue = std::move(queue);
    s.next = 0;
    s.stuck_since.reset();
    s.waited_on_stuck = false;
}

std::vector<SettingsRequest> spy_stop()
{
    Spy& s = spy();
    std::lock_guard guard(s.lock);
    // The recorded list and the stuck flag stay until the next spy_start, so both can be read
    // after stopping.
    s.on = false;
    return s.requests;
}

bool spy_waited_on_stuck_queue()
{
    Spy& s = spy();
    std::lock_guard guard(s.lock);
    return s.waited_on_stuck;
}

} // namespace serial_test

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    serial_test::Spy& s = serial_test::spy();
    {
        // The lock is released before the system call, which may block until output has drained.
        std::lock_guard guard(s.lock);
        if (s.on && request == TIOCOUTQ) {
            if (const std::optional<int> count = serial_test::queued_output(s)) {
                *static_cast<int*>(arg) = *count;
                return 0;
            }
        }
        // Recorded before the kernel answers, so a request that then fails is listed too.
        if (s.on)
            if (const auto kind = serial_test::settings_request(request))
                s.requests.push_back(*kind);
    }
    // Calling ioctl here would re-enter this function; syscall keeps the same -1 and errno
    // convention.
    return static_cast<int>(::syscall(SYS_ioctl, fd, request, arg));
}
