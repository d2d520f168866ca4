/*
 * Keeps two separate sets of passes for one sky: those ahead of a given time, used by StateAt and
 * Between, and those of a viewed range, used by Over. Each set remembers the span it covers and is
 * searched again only when a request falls outside it. SetSky empties both, and without a sky the
 * queries return empty results.
 */
#include "sky_passes.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace nobrel::history {

namespace {

constexpr double kDay = 86400;
// The graphs' bands are searched for no more than this; a longer view shows none.
constexpr double kMaxRangeSeconds = 60 * kDay;

} // namespace

QString ElementsLine(const orbit::Elements& elements, double nowUnix)
{
    const QString summary =
        orbit::ElementsSummary(elements, QDateTime::fromSecsSinceEpoch(std::llround(nowUnix), QTimeZone::utc()));
    return elements.name.isEmpty() ? summary : elements.name + QStringLiteral(", ") + summary;
}

void SkyPasses::SetSky(std::optional<orbit::Sky> sky)
{
    m_sky = std::move(sky);
    m_searchedTo = m_rangeTo = -1;
    m_passes.clear();
    m_rangePasses.clear();
    m_error.clear();
}

void SkyPasses::Search(double nowUnix)
{
    // A search at time t serves until t plus one day, half of what it covers; a time before t also
    // searches again. Callers must have checked m_sky, which is dereferenced below.
    if (nowUnix >= m_searchedFrom && nowUnix + kAheadSeconds / 2 <= m_searchedTo)
        return;
    m_searchedFrom = nowUnix;
    m_searchedTo = nowUnix + kAheadSeconds;
    const orbit::PassSearch search =
        orbit::FindPasses(m_sky->model, m_sky->site, m_searchedFrom, m_searchedTo, m_sky->minElevationDeg);
    m_passes = search.passes;
    m_error = search.error;
}

orbit::PassState SkyPasses::StateAt(double nowUnix)
{
    orbit::PassState state;
    if (!m_sky)
        return state;
    Search(nowUnix);
    state.error = m_error;
    // An error from the search is kept in preference to this one.
    if (!orbit::LookAt(m_sky->model, orbit::SiteToEarthFixed(m_sky->site), nowUnix, state.look) &&
        state.error.isEmpty())
        state.error = QStringLiteral("The orbit model gives no place for now.");
    orbit::SetPassAt(m_passes, nowUnix, state);
    return state;
}

std::vector<orbit::Pass> SkyPasses::Between(double fromUnix, double toUnix)
{
    std::vector<orbit::Pass> passes;
    if (!m_sky)
        return passes;
    Search(fromUnix);
    // A pass that began before fromUnix but ends after it counts as well.
    for (const orbit::Pass& p : m_passes)
        if (p.losUnix >= fromUnix && p.aosUnix <= toUnix)
            passes.push_back(p);
    return passes;
}

// Kept for whole days around the range, so that panning and a growing live
// history search again only once a day.
const std::vector<orbit::Pass>& SkyPasses::Over(double fromUnix, double toUnix)
{
    // The comparison is negated so that a NaN range is turned away too.
    if (!m_sky || !(toUnix - fromUnix <= kMaxRangeSeconds)) {
        m_rangePasses.clear();
        m_rangeTo = -1;
        return m_rangePasses;
    }
    if (fromUnix >= m_rangeFrom && toUnix <= m_rangeTo)
        return m_rangePasses;
    m_rangeFrom = std::floor(fromUnix / kDay) * kDay;
    // The added day leaves room to grow: a range from day 1.2 to 2.5 is searched from day 1 to day
    // 4.
    m_rangeTo = std::ceil(toUnix / kDay + 1) * kDay;
    m_rangePasses = orbit::FindPasses(m_sky->model, m_sky->site, m_rangeFrom, m_rangeTo, m_sky->minElevationDeg).passes;
    return m_rangePasses;
}

} // namespace nobrel::history
