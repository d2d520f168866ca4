/*
 * Turns the time and the list of predicted passes into the sky state given to the link and one
 * record for each pass followed. Each Tick searches if that is due, lets Follow pick the pass,
 * then ends or starts a record, and tells the link last. A record's counts are the link's running
 * totals at its end less those at its start. Finished lines wait in a list until a write succeeds.
 */
#include "pass_watch.h"

#include "messages.h"

#include "orbit_csv.h"

#include <cmath>

namespace {

constexpr std::time_t kSearchAgainSeconds = 86400;
// A pass found again (new elements, a new search) is the same pass when its AOS moved less than this.
constexpr double kSamePassSeconds = 60;

std::string TimeOfDay(double unixTime)
{
    // Cuts the 11 characters of the date and its T: 2027-01-02T14:41:10Z gives 14:41:10Z.
    return nobrel::orbit::FormatUtcSeconds(unixTime).mid(11).toStdString(); // "14:41:10Z"
}

} // namespace

void CPassWatch::Tick(const std::optional<nobrel::orbit::Sky>& sky, unsigned skyGeneration, CStationLink& link,
                      unsigned long imageBlocks, const QString& passesFile, std::time_t now)
{
    if (!sky) {
        m_bHaveSky = false;
        m_passes.clear();
        m_pass.reset();
        m_nextAos.reset();
        m_bInPass = false;
    } else {
        if (!m_bHaveSky || skyGeneration != m_nGeneration || now - m_timeSearched >= kSearchAgainSeconds) {
            m_nGeneration = skyGeneration;
            Search(*sky, now);
        }
        Follow(now);
    }
    // Judged by the record's own LOS, so a pass being recorded still ends on time when the sky is
    // gone or a new search has changed the list. Ending comes before starting, since only one
    // record is held at a time.
    if (m_record && static_cast<double>(now) > m_record->losUnix)
        EndRecord(link, imageBlocks, passesFile, false);
    if (m_bInPass && !m_record)
        StartRecord(link, imageBlocks);
    // The baseline moves with every Tick until a record starts, then stays put.
    if (!m_record) {
        link.MarkFirstFrame();
        m_countsBefore = link.Counts();
    }
    if (m_pass && !m_bInPass)
        m_dSeenAheadAos = m_pass->aosUnix;

    LinkSky linkSky;
    linkSky.bKnown = m_bHaveSky;
    linkSky.bInPass = m_bInPass;
    if (m_pass) {
        // Rounded up to agree with Follow: with AOS at 100.4, a Tick at 100 is still ahead of the
        // pass and one at 101 is in it.
        const auto aos = static_cast<std::time_t>(std::ceil(m_pass->aosUnix)); // its first whole second
        (m_bInPass ? linkSky.timePassStart : linkSky.timeNextAos) = aos;
    }
    link.SetSky(linkSky);
}

void CPassWatch::Close(const CStationLink& link, unsigned long imageBlocks, const QString& passesFile, std::time_t now)
{
    if (!m_record)
        return;
    // Closing at or before LOS marks the record partial; after LOS the whole pass has gone by,
    // even if no Tick has ended it yet.
    EndRecord(link, imageBlocks, passesFile, static_cast<double>(now) <= m_record->losUnix);
}

std::string CPassWatch::StateField() const
{
    if (!m_bHaveSky)
        return {};
    if (!m_pass)
        return "no pass in the next " + std::to_string(kPassSearchDays) + " days";
    if (m_bInPass)
        return "in pass, LOS " + TimeOfDay(m_pass->losUnix);
    return "next pass " + TimeOfDay(m_pass->aosUnix);
}

void CPassWatch::Search(const nobrel::orbit::Sky& sky, std::time_t now)
{
    const double from = static_cast<double>(now);
    m_passes = nobrel::orbit::FindPasses(sky.model, sky.site, from, from + kPassSearchDays * 86400.0,
                                         sky.minElevationDeg)
                   .passes; // on a model error: the passes until it
    m_timeSearched = now;
    m_bHaveSky = true;
}

void CPassWatch::Follow(std::time_t now)
{
    const double t = static_cast<double>(now);
    m_pass.reset();
    m_nextAos.reset();
    // Relies on the passes being in time order. With passes 100-200 and 300-400, time 150 gives
    // the first as current and 300 as the next AOS; 200 is still in the first; 201 gives the
    // second, not yet begun.
    for (const nobrel::orbit::Pass& pass : m_passes) {
        if (!m_pass && pass.losUnix >= t)
            m_pass = pass;
        if (pass.aosUnix > t) {
            m_nextAos = pass.aosUnix;
            break;
        }
    }
    m_bInPass = m_pass && m_pass->aosUnix <= t;
}

void CPassWatch::StartRecord(const CStationLink& link, unsigned long imageBlocks)
{
    CPassRecord record;
    record.aosUnix = m_pass->aosUnix;
    record.tcaUnix = m_pass->tcaUnix;
    record.losUnix = m_pass->losUnix;
    record.maxElevationDeg = m_pass->maxElevationDeg;
    // A pass seen ahead at AOS 1000 and found again at 1030 differs by 30 and counts as whole.
    // With no pass seen ahead the field is still -1, so the difference is huge and the record is
    // partial.
    record.bPartial = std::abs(m_pass->aosUnix - m_dSeenAheadAos) > kSamePassSeconds; // begun before the station
    m_record = record;
    // From the last Tick before AOS; a station that starts during a pass from now.
    m_countsAtStart = m_countsBefore.value_or(link.Counts());
    m_countsBefore.reset();
    m_nBlocksAtStart = imageBlocks;
}

void CPassWatch::EndRecord(const CStationLink& link, unsigned long imageBlocks, const QString& passesFile, bool bEarly)
{
    CPassRecord& r = *m_record;
    const LinkCounts counts = link.Counts();
    const auto since = [&](LinkCounter c) { return counts.n[c] - m_countsAtStart.n[c]; };
    r.nFrames = since(LINK_TELEMETRY);
    r.nUptime = since(LINK_UPTIME);
    r.nShort = since(LINK_SHORT);
    r.nUnknown = since(LINK_UNKNOWN_KIND);
    r.timeFirstFrame = counts.timeFirstSinceMark;
    // The last frame may be older than the mark, so its time is used only if a frame has come
    // since.
    r.timeLastFrame = counts.timeFirstSinceMark != 0 ? counts.timeLastFrame : 0;
    r.nImageBlocks = imageBlocks - m_nBlocksAtStart;
    r.bPartial = r.bPartial || bEarly;
    m_pending.push_back(PassRecordLine(r));
    m_record.reset();
    Write(passesFile);
}

void CPassWatch::Write(const QString& passesFile)
{
    const QString why = AppendPassRecords(passesFile, m_pending);
    if (why.isEmpty()) {
        m_pending.clear(); // kept until written, tried again at the next pass's end
        m_strToldWhy.clear();
        return;
    }
    // The same reason is told once, not at each pass's end; a successful write clears it, so a
    // later failure is told again.
    if (why != m_strToldWhy) {
        m_strToldWhy = why;
        MessageBoxA(nullptr, why.toUtf8().constData(), "Passes", MB_OK | MB_ICONEXCLAMATION);
    }
}
