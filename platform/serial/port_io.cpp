#include "line_capture.h"
#include "port_read.h"
#include "port_wait.h"
#include "serial_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace nobrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

} // namespace

short SerialPort::WaitFor(short events, Clock::duration limit)
{
    return WaitForEvents(m_fd, events, limit);
}

// Moves what the device holds into the queue; false once the device has gone.
bool SerialPort::Pull(short revents)
{
    if (m_goneError.load() != ERROR_SUCCESS)
        return false;
    bool took = false;
    while (!m_queue.Full()) {
        std::size_t room = 0;
        BYTE* span = m_queue.FreeSpan(room);
        const ssize_t n = ::read(m_fd, span, room);
        if (n > 0) {
            m_queue.Commit(static_cast<std::size_t>(n));
            CaptureReceived(span, static_cast<std::size_t>(n));
            took = true;
            if (static_cast<std::size_t>(n) < room)
                break; // drained; spare the read that would say EAGAIN
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        MarkGone(n == 0 ? ERROR_NOT_READY : PortError(errno)); // a read of 0 is a hang-up
        return false;
    }
    if (!took && !m_queue.Full() && (revents & kHangUp)) {
        MarkGone(ERROR_NOT_READY);
        return false;
    }
    return true;
}

DWORD SerialPort::KernelQueued()
{
    int queued = 0;
    return ioctl(m_fd, FIONREAD, &queued) == 0 && queued > 0 ? static_cast<DWORD>(queued) : 0;
}

DWORD SerialPort::TakeLineErrors()
{
    LineErrorCounts now;
    if (!m_lineErrorsKept || ReadLineErrors(m_fd, now) != 0) {
        m_lineErrorsKept = false;
        return 0;
    }
    DWORD flags = 0;
    if (now.frame != m_lineErrors.frame)
        flags |= CE_FRAME;
    if (now.overrun != m_lineErrors.overrun)
        flags |= CE_OVERRUN;
    if (now.parity != m_lineErrors.parity)
        flags |= CE_RXPARITY;
    if (now.brk != m_lineErrors.brk)
        flags |= CE_BREAK;
    m_lineErrors = now;
    return flags;
}

BOOL SerialPort::Query(DWORD* errors, COMSTAT* stat)
{
    std::unique_lock lock(m_readLock);
    bool alive = m_goneError.load() == ERROR_SUCCESS;
    if (alive && !m_queue.Full() && m_queue.Changes() == m_queriedAt) {
        // The caller has seen this count already and polls for more: wait for
        // it here, so that its loop does not spin. Idle, this wait is the
        // whole call: no read before it to find nothing.
        const short revents = WaitFor(POLLIN, QueryWaitLimit());
        alive = revents == 0 || Pull(revents);
    } else if (alive && (m_queue.Empty() || m_queue.Full())) {
        // Otherwise a read took bytes since the last query and left some: the
        // queue answers, sparing a device read; a query for more waits above.
        alive = Pull();
    }
    if (!alive) {
        lock.unlock();
        WaitForEvents(-1, 0, QueryWaitLimit());
        return Gone();
    }
    m_queriedAt = m_queue.Changes();
    const std::size_t queued = m_queue.Size() + (m_queue.Full() ? KernelQueued() : 0);
    if (errors)
        *errors = TakeLineErrors();
    if (stat) {
        *stat = COMSTAT{};
        stat->cbInQue = static_cast<DWORD>(queued);
    }
    return TRUE;
}

// The device is read only when the queue cannot answer and, after the first
// look, only when a wait found it readable: no read that finds nothing.
struct SerialPort::DeviceSource {
    using Clock = SerialPort::Clock;
    SerialPort& port;
    bool looked = false;
    short revents = 0; // of the last wait, for the next pull

    Clock::time_point Now() const { return Clock::now(); }
    bool Fill(DWORD wanted)
    {
        if (port.m_goneError.load() != ERROR_SUCCESS)
            return false;
        if (port.m_queue.Size() >= wanted || (looked && revents == 0))
            return true;
        looked = true;
        return port.Pull(std::exchange(revents, 0));
    }
    DWORD Take(BYTE* out, DWORD n) { return static_cast<DWORD>(port.m_queue.Take(out, n)); }
    void Await(Clock::duration wait) { revents = port.WaitFor(POLLIN, wait); }
    // The wait watches the cancel event too, so it need not look up now and then.
    Clock::duration Slice() const { return CurrentThreadCancelEvent() >= 0 ? std::chrono::hours(1) : kLongestWait; }
    BOOL Gone() { return port.Gone(); }
};

BOOL SerialPort::Read(BYTE* buffer, DWORD count, DWORD& done)
{
    done = 0;
    if (CurrentThreadCancelRequested())
        return AbandonCall();
    std::lock_guard lock(m_readLock);
    DeviceSource source{*this};
    return ReadUnderTimeouts(source, Timeouts(), buffer, count, done);
}

BOOL SerialPort::Write(const BYTE* data, DWORD count, DWORD& done)
{
    done = 0;
    std::lock_guard lock(m_writeLock);
    if (m_goneError.load() != ERROR_SUCCESS)
        return Gone();
    const COMMTIMEOUTS t = Timeouts();
    Clock::time_point deadline;
    const bool bounded =
        TotalDeadline(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, count, Clock::now(), deadline);
    while (done < count) {
        const ssize_t n = ::write(m_fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Fail(errno);
        // A write time-out is no failure: the count tells what went out.
        const Clock::time_point now = Clock::now();
        if (bounded && now >= deadline)
            return TRUE;
        if (CurrentThreadCancelRequested())
            return AbandonCall();
        const short revents =
            WaitFor(POLLOUT, bounded ? std::min<Clock::duration>(kLongestWait, deadline - now) : kLongestWait);
        if ((revents & kHangUp) && !(revents & POLLOUT)) {
            MarkGone(ERROR_NOT_READY);
            return Gone();
        }
    }
    return TRUE;
}

BOOL SerialPort::Purge(DWORD flags)
{
    if (m_goneError.load() != ERROR_SUCCESS)
        return Gone();
    if (flags & PURGE_RXCLEAR) {
        std::lock_guard lock(m_readLock);
        m_queue.Clear();
        if (tcflush(m_fd, TCIFLUSH) != 0)
            return Fail(errno);
    }
    if ((flags & PURGE_TXCLEAR) && tcflush(m_fd, TCOFLUSH) != 0)
        return Fail(errno);
    return TRUE;
}

} // namespace nobrel::platform
