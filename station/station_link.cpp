/*
 * Tracks whether the serial port is usable, words that state for display and decides when the next
 * open should be tried. The reader's side writes atomics (counters, frame times, a pending loss
 * code) and reads the port name when it reports an error. The user-interface side takes the loss
 * code, hands it to OnLost and asks RetryDue when to open again; the outcome comes back through
 * OnOpened or OnOpenFailed. Both failure paths end in Enter, which keeps one start time for the
 * whole outage.
 */
#include "station_link.h"

#include "pass_state.h"

#include "serial.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::string UtcClock(const CTime& time)
{
    const std::time_t t = time.GetTime();
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &utc);
    return text;
}

// "45 s", "3 min", "5 h", "2 days": rounded down, so that the pane does not flicker.
std::string AgeText(std::time_t seconds)
{
    // A clock set back can make the age negative; it then reads "0 s".
    if (seconds < 60)
        return std::to_string(std::max<std::time_t>(seconds, 0)) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min";
    // Hours run up to two days, so 90000 s is "25 h" and 172800 s is "2 days"; a singular "day"
    // never comes up.
    if (seconds < 2 * 86400)
        return std::to_string(seconds / 3600) + " h";
    return std::to_string(seconds / 86400) + " days";
}

LinkState StateOf(DWORD dwError)
{
    switch (dwError) {
    case ERROR_SHARING_VIOLATION:
        return LINK_BUSY;
    case ERROR_ACCESS_DENIED:
        return LINK_NO_PERMISSION;
    default:
        return LINK_WAITING;
    }
}

} // namespace

std::string PortShortName(const CString& strPort)
{
    const std::string name = strPort.str();
    // A name that SerialDevicePath maps to something else is returned as it is; only one it leaves
    // unchanged is resolved as a path below.
    if (nobrel::platform::SerialDevicePath(name) != name)
        return name; // COM1..COM9, as the user knows them
    // With an error code a missing device does not throw; the last part of the given name serves
    // instead.
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(name, error);
    if (error)
        return std::filesystem::path(name).filename().string();
    // A pseudo-terminal's number alone would say little.
    if (device.parent_path() == "/dev/pts")
        return "pts/" + device.filename().string();
    return device.filename().string();
}

bool PortPresent(const CString& strPort)
{
    std::error_code error;
    // A failed look gives false too, so a path that cannot be examined counts as missing.
    return std::filesystem::exists(nobrel::platform::SerialDevicePath(strPort.str()), error);
}

void TellPortProblem(const CString& strPort, const std::string& strText)
{
    std::fprintf(stderr, "nobrel: %s: %s\n", static_cast<LPCSTR>(strPort), strText.c_str());
    std::fflush(stderr);
}

void CStationLink::Count(LinkCounter counter, DWORD nHowMany)
{
    // Relaxed order is enough: each counter is a separate total, and no other data is published
    // through it.
    m_n[counter].fetch_add(nHowMany, std::memory_order_relaxed);
}

void CStationLink::NoteFrame()
{
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    m_timeLastFrame.store(now, std::memory_order_relaxed);
    std::time_t none = 0;
    // Stores only over a 0, so after MarkFirstFrame frames at 100 and 105 leave 100.
    m_timeFirstSinceMark.compare_exchange_strong(none, now, std::memory_order_relaxed);
}

void CStationLink::NoteTurn()
{
    m_lastTurn.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool CStationLink::TurnedWithin(std::chrono::steady_clock::duration within) const
{
    const std::chrono::steady_clock::time_point last{
        std::chrono::steady_clock::duration(m_lastTurn.load(std::memory_order_relaxed))};
    return std::chrono::steady_clock::now() - last <= within;
}

// Each value is loaded on its own, so a frame arriving meanwhile may show in one figure and not
// yet in another.
LinkCounts CStationLink::Counts() const
{
    LinkCounts counts;
    for (int i = 0; i < LINK_COUNTERS; ++i)
        counts.n[i] = m_n[i].load(std::memory_order_relaxed);
    counts.timeLastFrame = m_timeLastFrame.load(std::memory_order_relaxed);
    counts.timeFirstSinceMark = m_timeFirstSinceMark.load(std::memory_order_relaxed);
    return counts;
}

void CStationLink::OnReadFailed(DWORD dwError)
{
    Tell("read failed: " + nobrel::platform::PortErrorText(dwError));
}

void CStationLink::OnOpened(const CString& strPort)
{
    m_strPort = strPort;
    m_strShortName = PortShortName(strPort);
    // Tested before the flag is cleared below. A first open that succeeds finds it 0 and tells
    // nothing.
    if (m_bDown == 1)
        Tell("the line is back");
    m_state = LINK_OPEN;
    m_timeSince = CTime::GetCurrentTime();
    m_strWhy.clear();
    // Forgetting the told cause lets the same failure be told again in the next outage.
    m_strToldWhy.clear();
    m_bDown = 0;
    // A report left from the old device would otherwise make the next KeepLineUp treat the new
    // handle as lost.
    m_dwGone.store(0);
}

void CStationLink::OnOpenFailed(const CString& strPort, DWORD dwError, const std::string& strWhy)
{
    // Compared before m_strPort is overwritten. A by-id link of an unplugged adapter no longer
    // resolves, so the name from the last open is kept for the same port.
    if (strPort != m_strPort || m_strShortName.empty())
        m_strShortName = PortShortName(strPort);
    m_strPort = strPort;
    m_dwGone.store(0); // a report of the reader that had the old device, stopped now
    Enter(StateOf(dwError), strWhy);
}

BOOL CStationLink::TakeDeviceGone(DWORD& dwError)
{
    // Reads and clears in one step, so a report is taken once and one stored at the same moment is
    // not wiped unseen. 0 means none is pending.
    dwError = m_dwGone.exchange(0);
    return dwError != 0 ? TRUE : FALSE;
}

void CStationLink::OnLost(DWORD dwError)
{
    Enter(LINK_WAITING, nobrel::platform::PortErrorText(dwError));
    // Must follow Enter, which stamps the last try with now; RetryDue takes a zero time as due.
    m_timeLastTry = CTime(); // the first try at once
}

void CStationLink::Enter(LinkState state, const std::string& strWhy)
{
    const CTime now = CTime::GetCurrentTime();
    // Only the first failure of an outage sets the start: failures at 10:00:00 and 10:00:02 both
    // show 10:00:00.
    if (m_bDown == 0)
        m_timeSince = now;
    m_state = state;
    m_timeLastTry = now;
    // Looks under m_strPort, so a caller with a new port name has to store it before calling
    // Enter.
    m_bMissingAtTry = PortPresent(m_strPort) ? 0 : 1;
    m_strWhy = strWhy;
    m_bDown = 1;
    // Once for each cause, not at every try.
    if (strWhy != m_strToldWhy) {
        Tell(strWhy);
        m_strToldWhy = strWhy;
    }
}

BOOL CStationLink::RetryDue() const
{
    // An interval of 0 or less switches off the immediate retry after a loss as well.
    if (m_state == LINK_OPEN || m_nReconnectSeconds <= 0)
        return FALSE;
    if (m_timeLastTry.GetTime() == 0 || CTime::GetCurrentTime() - m_timeLastTry >= m_nReconnectSeconds)
        return TRUE;
    // A device plugged in again is taken at once: a look costs less than a try.
    return m_bMissingAtTry == 1 && PortPresent(m_strPort) ? TRUE : FALSE;
}

std::string CStationLink::StateText() const
{
    switch (m_state) {
    case LINK_OPEN:
        return "open";
    case LINK_BUSY:
        return "busy";
    case LINK_NO_PERMISSION:
        return "no permission";
    case LINK_WAITING:
        break;
    }
    return "waiting for the device since " + UtcClock(m_timeSince) + " UTC";
}

std::string CStationLink::PaneText() const
{
    const std::string name = m_strShortName.empty() ? std::string("no port") : m_strShortName;
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    switch (m_state) {
    case LINK_OPEN: {
        // Open but silent: what the window shows is that old.
        if (m_sky.bKnown) {
            const std::string quiet = QuietText();
            return quiet.empty() ? name : name + " " + quiet;
        }
        // Counts from the later of last frame and open: with a frame at 1000 and an open at 1100,
        // the silence at 1120 is 20 s, not 120 s.
        const std::time_t heard = std::max(m_timeLastFrame.load(std::memory_order_relaxed), m_timeSince.GetTime());
        if (now - heard <= kQuietSeconds)
            return name;
        return name + " quiet for " + AgeText(now - heard);
    }
    case LINK_BUSY:
        return name + " busy";
    case LINK_NO_PERMISSION:
        return name + " no permission";
    case LINK_WAITING:
        break;
    }
    return name + " no line for " + AgeText(now - m_timeSince.GetTime());
}

std::time_t CStationLink::QuietSeconds() const
{
    // -1 lies below kQuietSeconds, so QuietText stays empty and IsQuietAlarm false while the line
    // is down.
    if (m_state != LINK_OPEN)
        return -1;
    std::time_t heard = std::max(m_timeLastFrame.load(std::memory_order_relaxed), m_timeSince.GetTime());
    // Silence before the satellite rose does not count: last frame 1000, AOS 5000, now 5020 gives
    // 20 s, so the alarm waits until the pass itself has been silent too long.
    if (m_sky.bInPass)
        heard = std::max(heard, m_sky.timePassStart);
    return CTime::GetCurrentTime().GetTime() - heard;
}

std::string CStationLink::QuietText() const
{
    const std::time_t quiet = QuietSeconds();
    if (!m_sky.bKnown || quiet <= kQuietSeconds)
        return {};
    if (m_sky.bInPass)
        return "no frames for " + AgeText(quiet) + " during a pass";
    if (m_sky.timeNextAos == 0)
        return "quiet: below the horizon, no pass in the next " + std::to_string(kPassSearchDays) + " days";
    const double left = static_cast<double>(m_sky.timeNextAos - CTime::GetCurrentTime().GetTime());
    return "quiet: below the horizon, next pass in " + nobrel::orbit::FormatCountdown(left).toStdString();
}

bool CStationLink::IsQuietAlarm() const
{
    // The same conditions under which QuietText gives its "during a pass" text; change both
    // together.
    return m_sky.bKnown && m_sky.bInPass && QuietSeconds() > kQuietSeconds;
}

void CStationLink::Tell(const std::string& strText) const
{
    TellPortProblem(m_strPort, strText);
}
