// The station's frame sharing: the one sender of the program, started from
// the [Sharing] settings and the profile's callsign, fed by the reader, and
// what the window and the status line show of it.
#pragma once

#include "line_frame_sink.h"
#include "profile.h"

#include "share_sender.h"
#include "sharing_settings.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CStationSharing : public CLineFrameSink {
public:
    // The store (the settings file) outlives the sharing.
    explicit CStationSharing(CProfileStore& store, nobrel::sharing::SenderOptions options = {});

    // Starts the sender as the settings file and the profile say (a sender
    // that runs is stopped first, waiting at most 2 s for its answer), or stops it
    // when Enabled is not set (an Enabled not understood is said once on
    // standard error). Why sharing is on but cannot run, or "".
    QString Start();
    // New settings from the dialog: written (the place to [Station]), then the sender restarted with them.
    QString Apply(const nobrel::sharing::SharingSettings& settings);
    // Restarts when the profile's callsign changed since the start.
    void FollowCallsign();
    void Stop();

    bool IsEnabled() const { return m_bEnabled; }
    QString Problem() const { return m_strProblem; }
    // Sent, rejected and dropped count since the program started, across restarts.
    nobrel::sharing::SharingStatus Status() const;
    static QString ProfileCallsign(CProfileStore& store);
    // [Sharing] of the settings file with [Station]'s place; all unset while the profile store refuses the file.
    static nobrel::sharing::SharingSettings ReadSettings(CProfileStore& store);
    // [Sharing] written, and the place to [Station] (out of [Sharing], where a file from before kept it).
    static void WriteSettings(CProfileStore& store, const nobrel::sharing::SharingSettings& settings);

    bool IsSharing() const override { return m_bOn.load(std::memory_order_relaxed); }
    void ShareFrame(LineFrameKind kind, const BYTE* pBytes, DWORD nBytes,
                    std::chrono::system_clock::time_point arrived) override;
    void FrameCutShort() override { m_nCutShort.fetch_add(1, std::memory_order_relaxed); }
    // Frames cut short on the line while sharing, since the program started.
    long long CutShort() const { return m_nCutShort.load(std::memory_order_relaxed); }

private:
    QString Restart(const nobrel::sharing::SharingSettings& settings, const QString& callsign);
    // Under m_lock: no more hand-ins, what was handed in committed, the counts
    // kept; the answer under way waited for (at most answerWait, else the time-out).
    void StopSender(std::optional<std::chrono::milliseconds> answerWait = std::nullopt);

    CProfileStore& m_store;
    // Held by a hand-in and by a restart: no frame falls between two senders.
    std::mutex m_lock;
    nobrel::sharing::ShareSender m_sender;
    std::atomic<bool> m_bOn{false};
    std::atomic<long long> m_nCutShort{0};
    bool m_bEnabled = false;
    nobrel::sharing::SharingStatus m_before; // the counts of the senders before this one
    bool m_bFolded = true;                   // the sender's own counts are in m_before
    QString m_strCallsign;
    QString m_strProblem;
    bool m_bToldUnreadEnabled = false;
};

// The Health panel's rows and the status line's fields about sharing; none
// while sharing is off.
std::vector<std::pair<std::string, std::string>> SharingRows(const CStationSharing& sharing);
std::vector<std::string> SharingStatusFields(const CStationSharing& sharing);
