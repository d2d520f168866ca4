// The scripted port (scripted_port.h): a ScriptedLine behind a port handle.
#include "port_object.h"
#include "port_read.h"
#include "port_termios.h"
#include "port_wait.h"
#include "scripted_port.h"

#include "../framework/clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nobrel::platform {
namespace {

// The longest single wait of a blocked read in real time, as a device's.
constexpr double kSlice = std::chrono::duration<double>(kLongestWait).count();

// The framework clock as a std::chrono clock, for the shared read loop.
struct LineClock {
    using rep = std::int64_t;
    using period = std::micro;
    using duration = std::chrono::duration<rep, period>;
    using time_point = std::chrono::time_point<LineClock>;
    static time_point now()
    {
        // Clamped so that a deadline far ahead still fits the representation.
        const double seconds = std::clamp(ClockNow(), -1e12, 1e12);
        // At the clamp 1e12 seconds become 1e18 microseconds, below the 9.2e18 that 64 bits hold,
        // and kLongestTotal adds only about 1.1e15 to that.
        return time_point(duration(static_cast<rep>(seconds * 1e6)));
    }
};

// The schedule and the read deadlines run in clock time but the thread sleeps in real time: at a
// rate of 4, two clock seconds are a wait of 0.5.
double RealSeconds(double clockSeconds)
{
    return clockSeconds / ClockRate();
}

double QueryWaitSeconds()
{
    return std::chrono::duration<double>(QueryWaitLimit()).count();
}

DCB FreshDcb()
{
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = 9600;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    return dcb;
}

BOOL NotReady()
{
    SetLastError(ERROR_NOT_READY);
    return FALSE;
}

} // namespace

class ScriptedPort final : public PortObject {
public:
    explicit ScriptedPort(std::shared_ptr<ScriptedLine> line) : m_line(std::move(line)) {}
    // Frees the line for another OpenScriptedPort; its bytes and schedule stay as they are.
    ~ScriptedPort() override { m_line->Detach(); }
    ScriptedPort(const ScriptedPort&) = delete;
    ScriptedPort& operator=(const ScriptedPort&) = delete;

    BOOL GetState(DCB& dcb) override;
    BOOL SetState(const DCB& dcb) override;
    COMMTIMEOUTS Timeouts() override;
    void SetTimeouts(const COMMTIMEOUTS& timeouts) override;
    BOOL Query(DWORD* errors, COMSTAT* stat) override;
    BOOL Read(BYTE* buffer, DWORD count, DWORD& done) override;
    BOOL Write(const BYTE* data, DWORD count, DWORD& done) override;
    BOOL Purge(DWORD flags) override;

private:
    // The line as the read loop sees it; each wait is bounded by the line itself.
    struct LineSource {
        using Clock = LineClock;
        ScriptedLine& line;
        Clock::time_point Now() const { return Clock::now(); }
        // The wanted count is ignored: the script's bytes are in memory already, so this only lets
        // due ones arrive and reports a vanished line.
        bool Fill(DWORD) { return line.Fill(); }
        DWORD Take(BYTE* out, DWORD n) { return static_cast<DWORD>(line.Take(out, n)); }
        void Await(Clock::duration wait) { line.Await(std::chrono::duration<double>(wait).count()); }
        // In clock time, so it cannot bound the real wait; ScriptedLine::Await cuts that to
        // kSlice.
        Clock::duration Slice() const { return std::chrono::hours(1); }
        BOOL Gone() { return NotReady(); }
    };

    const std::shared_ptr<ScriptedLine> m_line;
    // Held for a whole read, so that two reads never interleave their bytes. Apart from
    // m_stateLock, so settings can change while a read blocks; that read keeps the time-outs it
    // started with.
    std::mutex m_readLock;
    std::mutex m_stateLock; // m_dcb, m_timeouts
    DCB m_dcb = FreshDcb();
    COMMTIMEOUTS m_timeouts{};
};

BOOL ScriptedPort::GetState(DCB& dcb)
{
    if (m_line->Gone())
        return NotReady();
    std::lock_guard lock(m_stateLock);
    dcb = m_dcb;
    return TRUE;
}

BOOL ScriptedPort::SetState(const DCB& dcb)
{
    if (!DcbIsApplicable(dcb)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m_line->Gone())
        return NotReady();
    std::lock_guard lock(m_stateLock);
    // Kept for GetState alone; the baud rate does not alter when the script's bytes arrive.
    m_dcb = dcb;
    return TRUE;
}

COMMTIMEOUTS ScriptedPort::Timeouts()
{
    std::lock_guard lock(m_stateLock);
    return m_timeouts;
}

void ScriptedPort::SetTimeouts(const COMMTIMEOUTS& timeouts)
{
    std::lock_guard lock(m_stateLock);
    m_timeouts = timeouts;
}

BOOL ScriptedPort::Query(DWORD* errors, COMSTAT* stat)
{
    DWORD queued = 0;
    if (!m_line->Queued(queued)) {
        // Slows a caller that keeps polling a vanished line.
        WaitForEvents(-1, 0, QueryWaitLimit());
        return NotReady();
    }
    if (errors)
        *errors = 0; // a script has no line errors
    if (stat) {
        *stat = COMSTAT{};
        stat->cbInQue = queued;
    }
    return TRUE;
}

BOOL ScriptedPort::Read(BYTE* buffer, DWORD count, DWORD& done)
{
    done = 0;
    if (CurrentThreadCancelRequested())
        return AbandonCall();
    std::lock_guard lock(m_readLock);
    LineSource source{*m_line};
    return ReadUnderTimeouts(source, Timeouts(), buffer, count, done);
}

BOOL ScriptedPort::Write(const BYTE* data, DWORD count, DWORD& done)
{
    done = 0;
    const std::span<const BYTE> bytes(data, count);
    ScriptedLine::WriteHandler handler;
    // Record hands out a copy of the handler and releases the line's lock, so the handler may call
    // Send or Written on the line without deadlock. It runs on the writing thread, before Write
    // returns.
    if (!m_line->Record(bytes, handler))
        return NotReady();
    done = count;
    if (handler)
        handler(*m_line, bytes);
    return TRUE;
}

BOOL ScriptedPort::Purge(DWORD flags)
{
    if (m_line->Gone())
        return NotReady();
    // Writes are recorded at once, so there is no output queue for the other flags to act on.
    if (flags & PURGE_RXCLEAR)
        m_line->Purge();
    return TRUE;
}

HANDLE OpenScriptedPort(std::shared_ptr<ScriptedLine> line)
{
    if (!line) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // One port at a time. From here on the port's destructor is what detaches the line.
    if (!line->Attach()) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return RegisterHandle(std::make_shared<ScriptedPort>(std::move(line)));
}

// The line: the script's side.

ScriptedLine::ScriptedLine() : m_sent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ScriptedLine::~ScriptedLine()
{
    if (m_sent >= 0)
        close(m_sent);
}

void ScriptedLine::Send(std::span<const BYTE> bytes, double delay)
{
    {
        std::lock_guard lock(m_lock);
        // Delays add up, in clock seconds: at time 10, a Send with delay 0.5 arrives at 10.5 and
        // one with 0.2 right after it at 10.7. An empty Send only pushes back the ones that
        // follow.
        const double at = std::max(ClockNow(), m_lastArrival) + std::max(delay, 0.0);
        m_lastArrival = at;
        if (!bytes.empty()) {
            m_bytes.insert(m_bytes.end(), bytes.data(), bytes.data() + bytes.size());
            // The end is an index into m_bytes: 3 bytes and then 2 in a fresh buffer give ends 3
            // and 5. So the buffer must not be cleared while an entry is left.
            m_schedule.push_back({at, m_bytes.size()});
            m_starved = false;
        }
        // Under the lock: a waiter empties the event under it before it looks.
        const std::uint64_t one = 1;
        // Without an event descriptor a Send wakes nobody; a waiter finds the bytes when its wait
        // runs out.
        if (m_sent >= 0) {
            [[maybe_unused]] const ssize_t n = write(m_sent, &one, sizeof one);
        }
    }
}

void ScriptedLine::VanishWhenDone()
{
    std::lock_guard lock(m_lock);
    // Takes effect when the port next looks and finds the line exhausted. It signals no event, so
    // a blocked read notices after its current wait.
    m_vanishWhenDone = true;
}

void ScriptedLine::OnWrite(WriteHandler handler)
{
    std::lock_guard lock(m_lock);
    m_onWrite = std::move(handler);
}

std::vector<BYTE> ScriptedLine::Written() const
{
    std::lock_guard lock(m_lock);
    return m_written;
}

std::size_t ScriptedLine::Unread() const
{
    std::lock_guard lock(m_lock);
    // Counts scheduled bytes that have not arrived yet too, unlike Queued.
    return m_bytes.size() - m_read;
}

bool ScriptedLine::Starved() const
{
    std::lock_guard lock(m_lock);
    return m_starved;
}

// The line: the port's side.

void ScriptedLine::Advance()
{
    // Called with m_lock held, before the queue is looked at. With ends 3 and 5 and only the first
    // due, m_arrived becomes 3.
    const double now = ClockNow();
    while (!m_schedule.empty() && m_schedule.front().at <= now) {
        m_arrived = m_schedule.front().end;
        m_schedule.pop_front();
        ++m_changes;
    }
}

bool ScriptedLine::Vanished()
{
    // Needs Advance first, under the same lock. Once gone, the line stays so even if more is sent.
    if (!m_gone && m_vanishWhenDone && Exhausted())
        m_gone = true;
    if (m_gone)
        m_starved = true;
    return m_gone;
}

void ScriptedLine::WaitLocked(std::unique_lock<std::mutex>& lock, double realSeconds)
{
    // Wakes for the next arrival if that comes before the caller's limit.
    if (!m_schedule.empty())
        realSeconds = std::min(realSeconds, RealSeconds(m_schedule.front().at - ClockNow()));
    std::uint64_t count = 0;
    if (m_sent >= 0) {
        [[maybe_unused]] const ssize_t n = read(m_sent, &count, sizeof count); // a Send before now is seen already
    }
    // Send needs the lock to get in, so the state may have changed by the time this returns;
    // callers must read it again.
    lock.unlock();
    // An overdue arrival gives a negative wait, taken as zero. The upper limit keeps the
    // conversion to nanoseconds from overflowing.
    const std::chrono::duration<double> wait(std::clamp(realSeconds, 0.0, 3600.0));
    WaitForEvents(m_sent, POLLIN, std::chrono::duration_cast<std::chrono::nanoseconds>(wait));
    lock.lock();
    Advance();
}

bool ScriptedLine::Fill()
{
    std::lock_guard lock(m_lock);
    Advance();
    return !Vanished();
}

std::size_t ScriptedLine::Take(BYTE* out, std::size_t n)
{
    std::lock_guard lock(m_lock);
    Advance();
    const std::size_t taken = std::min(n, QueuedLocked());
    if (taken > 0)
        std::memcpy(out, m_bytes.data() + m_read, taken);
    m_read += taken;
    if (taken > 0)
        ++m_changes;
    if (Exhausted()) { // nothing is due either: start the buffer afresh
        m_bytes.clear();
        m_read = m_arrived = 0;
    }
    return taken;
}

bool ScriptedLine::Queued(DWORD& count)
{
    std::unique_lock lock(m_lock);
    Advance();
    if (Vanished())
        return false;
    if (QueuedLocked() == 0 && m_schedule.empty())
        m_starved = true;
    // Nothing arrived, was taken or was purged since the last query, so a polling loop is held
    // here until a Send, the next arrival or the limit. If the last query saw 4 changes and a Take
    // made it 5, the answer comes at once.
    if (m_changes == m_queriedAt)
        WaitLocked(lock, QueryWaitSeconds());
    m_queriedAt = m_changes;
    count = static_cast<DWORD>(std::min<std::size_t>(QueuedLocked(), kMaxDword));
    return true;
}

void ScriptedLine::Await(double clockSeconds)
{
    std::unique_lock lock(m_lock);
    Advance();
    // Bytes may have come due since the loop's Take. WaitLocked looks only at later arrivals and
    // would sleep although these are ready.
    if (QueuedLocked() > 0 || Vanished())
        return;
    if (m_schedule.empty())
        m_starved = true;
    WaitLocked(lock, std::min(kSlice, RealSeconds(clockSeconds)));
}

void ScriptedLine::Purge()
{
    std::lock_guard lock(m_lock);
    Advance();
    if (m_read != m_arrived)
        ++m_changes;
    // Drops only what has arrived: with m_read 1, m_arrived 3 and 5 bytes in the buffer, two go
    // and the last two still arrive on time.
    m_read = m_arrived;
    if (Exhausted()) {
        m_bytes.clear();
        m_read = m_arrived = 0;
    }
}

bool ScriptedLine::Gone()
{
    std::lock_guard lock(m_lock);
    Advance();
    return Vanished();
}

bool ScriptedLine::Record(std::span<const BYTE> bytes, WriteHandler& handler)
{
    std::lock_guard lock(m_lock);
    Advance();
    if (Vanished())
        return false;
    m_written.insert(m_written.end(), bytes.data(), bytes.data() + bytes.size());
    handler = m_onWrite;
    return true;
}

bool ScriptedLine::Attach()
{
    std::lock_guard lock(m_lock);
    // Tested and set under one lock, so only one of two simultaneous opens succeeds.
    if (m_attached)
        return false;
    m_attached = true;
    return true;
}

void ScriptedLine::Detach()
{
    std::lock_guard lock(m_lock);
    m_attached = false;
}

} // namespace nobrel::platform
