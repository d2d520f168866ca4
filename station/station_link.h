// The line to the PHT as the station sees it: whether its port is open and,
// when not, since when and why; what the reader has heard since the start;
// and when to try the port again. The counters are kept by both threads;
// the reader also reports a device that has gone. Everything else belongs
// to the user-interface thread.
#pragma once

#include "clock.h"
#include "text.h"

#include <atomic>
#include <chrono>
#include <string>

enum LinkState { LINK_OPEN, LINK_WAITING, LINK_BUSY, LINK_NO_PERMISSION };

// Every telemetry frame falls under exactly one of decoded, short, of
// unknown kind and oversized.
enum LinkCounter {
    LINK_TELEMETRY,    // decoded: of a known kind, with every byte its values need
    LINK_UPTIME,       // uptime frames applied
    LINK_STRAY,        // stray bytes handed off
    LINK_OVERSIZED,    // telemetry frames longer than the buffers, dropped
    LINK_SHORT,        // telemetry frames dropped at a time-out or lacking bytes; uptime frames read short
    LINK_UNKNOWN_KIND, // telemetry frames of a kind the decoder does not know
    LINK_SUSPECT,      // logged values outside their plausible range
    LINK_COUNTERS
};

struct LinkCounts {
    DWORD n[LINK_COUNTERS] = {};
    std::time_t timeLastFrame = 0;      // of the last telemetry or uptime frame; 0 before the first
    std::time_t timeFirstSinceMark = 0; // of the first frame since MarkFirstFrame; 0 for none
};

// How far ahead the station looks for the next pass.
inline constexpr int kPassSearchDays = 2;

// What the sky says of the line's silence: whether the station knows the
// satellite's passes, and where it stands. Set by the core once a second.
struct LinkSky {
    bool bKnown = false;           // there are usable elements and a place
    bool bInPass = false;          // the satellite is above the horizon now
    std::time_t timePassStart = 0; // AOS of the pass under way
    std::time_t timeNextAos = 0;   // between passes: the next AOS; 0 when none in the search's days
    bool operator==(const LinkSky&) const = default;
};

constexpr int kDefaultReconnectSeconds = 2;
// Values older than this are no longer live.
constexpr int kQuietSeconds = 30;

class CStationLink {
public:
    // Any thread.
    void Count(LinkCounter counter, DWORD nHowMany = 1);
    // A whole frame has arrived now.
    void NoteFrame();
    // The next frame's time is kept as Counts().timeFirstSinceMark.
    void MarkFirstFrame() { m_timeFirstSinceMark.store(0, std::memory_order_relaxed); }
    LinkCounts Counts() const;
    // The reader's loop (or an image transfer's cycle) has come round: it is
    // not stuck. Checked against the steady clock, as a service's watchdog is.
    void NoteTurn();
    bool TurnedWithin(std::chrono::steady_clock::duration within) const;

    // Reader thread: a call on the port found the device gone (ERROR_NOT_READY).
    void OnDeviceGone(DWORD dwError) { m_dwGone.store(dwError); }
    // A read failed with this code: named on standard error.
    void OnReadFailed(DWORD dwError);

    // User-interface thread, while no reader runs (the reader reads the name);
    // each drops what a reader reported before.
    void OnOpened(const CString& strPort);
    void OnOpenFailed(const CString& strPort, DWORD dwError, const std::string& strWhy);
    // User-interface thread: takes a loss the reader reported, once.
    BOOL TakeDeviceGone(DWORD& dwError);
    // Marks the line lost: waiting for the device since now.
    void OnLost(DWORD dwError);
    // Time for the next try: the line is down, retrying is on, and the
    // interval has passed since the last try (or the loss), or the device
    // that was missing then is there now.
    BOOL RetryDue() const;

    LinkState State() const { return m_state; }
    const CString& Port() const { return m_strPort; }
    // The device's own name: the last part of the path the port name leads to
    // ("ttyUSB0" for a by-id link), kept from the last open; COM names as they are.
    const std::string& ShortName() const { return m_strShortName; }
    // Since when the line has been in its state.
    CTime Since() const { return m_timeSince; }
    // Why the port is not open; empty while it is.
    const std::string& Why() const { return m_strWhy; }
    // "open", "waiting for the device since 03:14:05 UTC", "busy", "no permission".
    std::string StateText() const;
    // The status pane: "ttyUSB0"; once it is open but nothing came for longer
    // than kQuietSeconds "ttyUSB0 quiet for 3 min" (or with the sky known, the
    // QuietText); "ttyUSB0 no line for 45 s", "ttyUSB0 busy" and the like while
    // it is not open.
    std::string PaneText() const;

    // User-interface thread.
    void SetSky(const LinkSky& sky) { m_sky = sky; }
    const LinkSky& Sky() const { return m_sky; }
    // While the line is open, the sky is known and nothing came for longer than
    // kQuietSeconds: "quiet: below the horizon, next pass in 1:12:05" (normal),
    // or during a pass "no frames for 45 s during a pass" (an alarm: IsQuietAlarm).
    // Empty otherwise.
    std::string QuietText() const;
    bool IsQuietAlarm() const;

    int m_nReconnectSeconds = kDefaultReconnectSeconds; // 0: never

private:
    void Enter(LinkState state, const std::string& strWhy);
    // "nobrel: <port>: <text>" on standard error.
    void Tell(const std::string& strText) const;

    std::atomic<DWORD> m_n[LINK_COUNTERS] = {};
    std::atomic<std::time_t> m_timeLastFrame{0};
    std::atomic<std::time_t> m_timeFirstSinceMark{0};
    std::atomic<std::chrono::steady_clock::rep> m_lastTurn{0};
    std::atomic<DWORD> m_dwGone{0}; // a loss the reader reported and nobody has taken

    // Seconds without a frame while open (counted from the open, and during a
    // pass from its AOS); -1 while not open.
    std::time_t QuietSeconds() const;

    LinkState m_state = LINK_WAITING;
    LinkSky m_sky;
    CString m_strPort;
    std::string m_strShortName;
    CTime m_timeSince;
    CTime m_timeLastTry;
    std::string m_strWhy;
    std::string m_strToldWhy; // the cause last written to standard error
    BOOL m_bDown = 0;         // the line was not open at the last change
    BOOL m_bMissingAtTry = 0; // no device under the name at the last try
};

// The short name of a port name (see CStationLink::ShortName).
std::string PortShortName(const CString& strPort);
// Something is there under the port name (a link is followed).
bool PortPresent(const CString& strPort);
// "nobrel: <port>: <text>" on standard error, at once.
void TellPortProblem(const CString& strPort, const std::string& strText);
