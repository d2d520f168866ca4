/*
 * Runs one frame sender with the settings and callsign read from the profile store, hands it the
 * frames of the line, and turns its state into text for display. Start, Apply and FollowCallsign
 * lead to Restart, which stops the old sender before it starts the next. Restart, Stop and
 * ShareFrame take the same lock, so a frame is handed in before or after a change of sender, not
 * during it. Totals survive restarts because StopSender folds the sender's counts into m_before,
 * which Status adds back.
 */
#include "station_sharing.h"

#include "line_frames.h"
#include "station_settings.h"
#include "user_settings.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdio>

using nobrel::sharing::SharingSettings;
using nobrel::sharing::SharingStatus;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kRestartAnswerWait = 2s;

} // namespace

CStationSharing::CStationSharing(CProfileStore& store, nobrel::sharing::SenderOptions options)
    : m_store(store), m_sender(std::move(options))
{
}

// Loaded from the store on each call, so an edit of the profile is seen the next time
// FollowCallsign compares.
QString CStationSharing::ProfileCallsign(CProfileStore& store)
{
    UserSettings user;
    user.Load(store);
    return QString::fromUtf8(user.strCallSign.str());
}

SharingSettings CStationSharing::ReadSettings(CProfileStore& store)
{
    // A settings file that the profile store refuses reads as all unset: sharing stays off.
    SharingSettings settings;
    settings.Load(store);
    const CStationPlace place = CStationSettings::Load(store).m_place;
    // Assigned after settings.Load, so the place of [Station] replaces whatever Load left there.
    settings.place = {place.m_nNoradId, place.m_dLatitude, place.m_dLongitude, place.m_dAltitude};
    return settings;
}

void CStationSharing::WriteSettings(CProfileStore& store, const SharingSettings& settings)
{
    settings.Save(store);
    // Loaded first, so that SavePlace works on the stored station settings with just the place
    // changed.
    CStationSettings station = CStationSettings::Load(store);
    station.m_place = {settings.place.noradId, settings.place.latitude, settings.place.longitude,
                       settings.place.altitude};
    station.SavePlace(store);
}

QString CStationSharing::Start()
{
    const QString callsign = ProfileCallsign(m_store);
    const SharingSettings settings = ReadSettings(m_store);
    // The flag lasts as long as the object, so a second Start does not print the note again.
    if (!settings.unreadEnabled.isEmpty() && !m_bToldUnreadEnabled) {
        m_bToldUnreadEnabled = true;
        std::fprintf(stderr, "nobrel: %s\n",
                     nobrel::sharing::UnreadEnabledNote(settings.unreadEnabled).toLocal8Bit().constData());
    }
    return Restart(settings, callsign);
}

// The sender gets the settings passed in, not a second reading of the store; the callsign does
// come from the store.
QString CStationSharing::Apply(const SharingSettings& settings)
{
    WriteSettings(m_store, settings);
    return Restart(settings, ProfileCallsign(m_store));
}

void CStationSharing::FollowCallsign()
{
    if (!m_bEnabled)
        return;
    const QString callsign = ProfileCallsign(m_store);
    // m_strCallsign is set by Restart even when the sender could not start, so an unchanged
    // callsign causes no new attempt. The error text returned here is dropped, but Problem() still
    // gives it.
    if (callsign != m_strCallsign)
        Restart(ReadSettings(m_store), callsign);
}

void CStationSharing::Stop()
{
    std::lock_guard guard(m_lock);
    // With this false, FollowCallsign does nothing and the rows and fields about sharing are empty
    // until Start or Apply enables it again.
    m_bEnabled = false;
    StopSender();
}

// Adds the running sender's counts to those of earlier ones. With 40 sent in m_before and 5 by the
// sender this gives 45; once folded, m_before holds 45 and the sender's own 5 are left out.
SharingStatus CStationSharing::Status() const
{
    SharingStatus status = m_sender.Status();
    // A stopped sender keeps its counts, already taken into m_before.
    const bool bCurrent = !m_bFolded;
    // Taken before status.dropped becomes the total. With 7 not queued and 3 dropped, 4 are
    // waiting; with 10 dropped earlier, dropped becomes 13 and notQueued 17.
    const qint64 waiting = status.notQueued - status.dropped; // held while the disk is full
    status.sent = m_before.sent + (bCurrent ? status.sent : 0);
    status.rejected = m_before.rejected + (bCurrent ? status.rejected : 0);
    status.dropped = m_before.dropped + (bCurrent ? status.dropped : 0);
    status.notQueued = status.dropped + (bCurrent ? waiting : 0);
    return status;
}

// The sender is stopped before its counts are read, so what it still counts while stopping is
// kept. Status() must run while m_bFolded is false, otherwise it would leave out this sender's
// counts. A second call finds the flag set and adds nothing twice.
void CStationSharing::StopSender(std::optional<std::chrono::milliseconds> answerWait)
{
    m_bOn = false;
    m_sender.Stop(answerWait);
    if (!m_bFolded)
        m_before = Status();
    m_bFolded = true;
}

// Holds m_lock throughout, the wait for the old sender included, so ShareFrame blocks until the
// new one is ready or has failed. Returns an empty text both when sharing is off and when the
// sender started.
QString CStationSharing::Restart(const SharingSettings& settings, const QString& callsign)
{
    std::lock_guard guard(m_lock);
    // The window and the reader wait for this: a request under way gets a moment, not the whole time-out.
    StopSender(kRestartAnswerWait);
    m_bEnabled = settings.enabled;
    m_strCallsign = callsign;
    m_strProblem.clear();
    if (!settings.enabled)
        return {};
    QString error;
    m_bOn = m_sender.Start(settings, callsign, &error);
    // After a failed start the flag stays true, so the counts already in m_before are not added
    // again.
    m_bFolded = !m_bOn; // a sender that started counts from zero
    m_strProblem = error;
    return error;
}

void CStationSharing::ShareFrame(LineFrameKind kind, const BYTE* pBytes, DWORD nBytes,
                                 std::chrono::system_clock::time_point arrived)
{
    // A view of the caller's bytes; the frame to submit is built from it before the lock is taken,
    // to keep the locked part short.
    const QByteArrayView bytes(pBytes, static_cast<qsizetype>(nBytes));
    const QByteArray frame =
        kind == LINE_FRAME_TELEMETRY ? nobrel::sharing::TelemetryLineFrame(bytes) : bytes.toByteArray();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(arrived.time_since_epoch()).count();
    std::lock_guard guard(m_lock);
    // Tested under the lock, because a caller may have seen IsSharing() true just before a stop.
    if (m_bOn)
        m_sender.Submit(frame, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

namespace {

std::string Text(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The time of day alone while it is today's (UTC).
std::string AnswerTime(const QDateTime& utc)
{
    if (!utc.isValid())
        return "none";
    // Compares UTC dates, not ages: at 00:00:05 an answer of 23:59:50 is shown with its date.
    const bool today = utc.date() == QDateTime::currentDateTimeUtc().date();
    return Text(utc.toString(today ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

std::string State(const CStationSharing& sharing, const SharingStatus& status)
{
    // The first match wins: a problem or a sender that does not run hides a pause, and a pause
    // hides failures.
    if (!sharing.Problem().isEmpty() || !status.running)
        return "stopped";
    if (status.paused)
        return "paused";
    return status.failures > 0 ? "retrying" : "on";
}

} // namespace

std::vector<std::pair<std::string, std::string>> SharingRows(const CStationSharing& sharing)
{
    if (!sharing.IsEnabled())
        return {};
    // Read once, so that the state and the counts shown come from the same reading.
    const SharingStatus status = sharing.Status();
    std::vector<std::pair<std::string, std::string>> rows{{"Sharing", State(sharing, status)}};
    // A failure to start comes before a problem the sender itself reports.
    const QString problem = sharing.Problem().isEmpty() ? status.problem : sharing.Problem();
    if (!problem.isEmpty())
        rows.emplace_back("Sharing problem", Text(problem));
    rows.emplace_back("Frames queued", std::to_string(status.queued));
    rows.emplace_back("Frames sent", std::to_string(status.sent));
    rows.emplace_back("Frames rejected", std::to_string(status.rejected));
    if (status.notQueued > 0)
        rows.emplace_back("Frames not queued", std::to_string(status.notQueued));
    if (sharing.CutShort() > 0)
        rows.emplace_back("Frames not shared (cut short)", std::to_string(sharing.CutShort()));
    rows.emplace_back("Last answer", status.lastAnswer.isEmpty() ? "none" : Text(status.lastAnswer));
    rows.emplace_back("Last answer (UTC)", AnswerTime(status.lastAnswerUtc));
    return rows;
}

std::vector<std::string> SharingStatusFields(const CStationSharing& sharing)
{
    if (!sharing.IsEnabled())
        return {};
    const SharingStatus status = sharing.Status();
    std::string state = "sharing " + State(sharing, status);
    const QString problem = sharing.Problem().isEmpty() ? status.problem : sharing.Problem();
    if (!problem.isEmpty())
        state += " (" + Text(problem) + ")";
    std::string answer = "last answer none";
    if (!status.lastAnswer.isEmpty())
        answer = "last answer " + Text(status.lastAnswer) + " at " +
                 Text(status.lastAnswerUtc.toString(QStringLiteral("HH:mm:ss"))) + " UTC";
    // The counts that may be missing go between the rejected count and the last answer, so the
    // first four fields keep their positions.
    std::vector<std::string> fields{state, std::to_string(status.queued) + " queued",
                                    std::to_string(status.sent) + " sent",
                                    std::to_string(status.rejected) + " rejected"};
    if (status.notQueued > 0)
        fields.push_back(std::to_string(status.notQueued) + " not queued");
    if (sharing.CutShort() > 0)
        fields.push_back(std::to_string(sharing.CutShort()) + " not shared (cut short)");
    fields.push_back(answer);
    return fields;
}
