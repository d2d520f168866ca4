/*
 * Keeps the station's sky in step with the stored settings and with element sets fetched from a
 * URL. Load and OnFetched both hand a result to Build, which replaces the sky or records why there
 * is none, and Changed then tells the listener. Load has to come first, since the other calls work
 * from the settings it reads. One flag and one context object stand for the fetch under way.
 */
#include "station_sky.h"

#include "clock.h"
#include "messages.h"

#include "elements_fetch.h"
#include "elements_source.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>

using nobrel::orbit::ElementsResult;

namespace {

double NowUnix()
{
    return static_cast<double>(CTime::GetCurrentTime().GetTime());
}

} // namespace

CStationSky::CStationSky(CProfileStore& store) : m_store(store) {}

CStationSky::~CStationSky() = default;

void CStationSky::Load()
{
    m_pFetchContext.reset(); // an answer for the settings before is not heard
    // The dropped fetch never reaches OnFetched, so the flag is cleared here; otherwise Tick and
    // FetchNow would stay blocked.
    m_bFetching = false;
    m_orbit = COrbitSettings::Load(m_store);
    m_station = CStationSettings::Load(m_store);
    const nobrel::orbit::ElementsSource source = nobrel::orbit::ParseElementsSource(m_orbit.m_strElements);
    Build(nobrel::orbit::ElementsFromSource(source, m_station.m_place.m_nNoradId.value_or(0)));
    if (source.kind == nobrel::orbit::SourceKind::Url && source.error.isEmpty())
        StartFetch();
}

void CStationSky::Tick()
{
    // The last fetch time is 0 until a first fetch starts, so Tick only repeats one; a
    // RefreshHours of 0 or less turns this off.
    if (m_bFetching || m_orbit.m_nRefreshHours <= 0 || m_dLastFetchUnix <= 0)
        return;
    // Counted from the start of the last fetch, failed or not: 6 hours means 21600 seconds.
    if (NowUnix() - m_dLastFetchUnix >= m_orbit.m_nRefreshHours * 3600.0)
        StartFetch();
}

void CStationSky::FetchNow()
{
    const nobrel::orbit::ElementsSource source = nobrel::orbit::ParseElementsSource(m_orbit.m_strElements);
    if (source.kind == nobrel::orbit::SourceKind::Url && source.error.isEmpty() && !m_bFetching)
        StartFetch();
}

QStringList CStationSky::Warnings(double nowUnix) const
{
    if (!m_sky)
        return {};
    return nobrel::orbit::ElementsWarnings(
        m_sky->elements, QDateTime::fromSecsSinceEpoch(static_cast<qint64>(nowUnix), QTimeZone::utc()));
}

std::string CStationSky::AgeField(double nowUnix) const
{
    // Warnings is empty without a sky, so m_sky holds a value past this check.
    if (Warnings(nowUnix).isEmpty())
        return {};
    const double age = nobrel::orbit::ElementsAgeDays(
        m_sky->elements, QDateTime::fromSecsSinceEpoch(static_cast<qint64>(nowUnix), QTimeZone::utc()));
    // A negative age is an epoch still to come, shown without its sign: -2 gives "2.0 days ahead".
    const QString field = age > 0 ? QStringLiteral("elements %1 days old").arg(age, 0, 'f', 0)
                                  : QStringLiteral("elements' epoch %1 days ahead").arg(-age, 0, 'f', 1);
    return field.toStdString();
}

void CStationSky::Build(const ElementsResult& result)
{
    const CStationPlace& place = m_station.m_place;
    ++m_nGeneration;
    // Cleared first, so that each failing branch below leaves no sky and a load time of 0.
    m_sky.reset();
    m_dLoadedUnix = 0;
    if (!result.elements) {
        m_strWhy = QStringLiteral("no elements: ") + result.error;
    } else if (!place.m_dLatitude || !place.m_dLongitude) {
        m_strWhy = QStringLiteral("no place: [Station] Latitude and Longitude are not set");
    } else {
        nobrel::orbit::Sgp4::Made made = nobrel::orbit::Sgp4::FromElements(*result.elements);
        if (!made.model) {
            m_strWhy = QStringLiteral("no elements: ") + made.error;
        } else {
            const nobrel::orbit::Site site{*place.m_dLatitude, *place.m_dLongitude, place.m_dAltitude.value_or(0)};
            m_sky = nobrel::orbit::Sky{*result.elements, *made.model, site, m_orbit.m_dMinElevation};
            m_strWhy.clear();
            m_dLoadedUnix = NowUnix();
        }
    }
    // Comes last because the callback may read Sky() and Why(), which must already agree.
    Changed();
}

void CStationSky::StartFetch()
{
    m_bFetching = true;
    m_dLastFetchUnix = NowUnix();
    m_pFetchContext = std::make_unique<QObject>();
    const nobrel::orbit::ElementsSource source = nobrel::orbit::ParseElementsSource(m_orbit.m_strElements);
    nobrel::orbit::FetchElements(source.url, m_station.m_place.m_nNoradId.value_or(0), m_pFetchContext.get(),
                                 [this](const ElementsResult& result) { OnFetched(result); });
}

void CStationSky::OnFetched(const ElementsResult& result)
{
    m_bFetching = false;
    // A result can carry elements and an error together; the set is then used and the error only
    // logged.
    if (result.elements) {
        if (!result.error.isEmpty())
            std::fprintf(stderr, "nobrel: elements: %s\n", result.error.toLocal8Bit().constData());
        // Forgotten on success, so that the same failure is told again if it comes back later.
        m_strToldWhy.clear();
        Build(result);
        return;
    }
    const QString why = QStringLiteral("fetching the elements failed: ") + result.error;
    if (why != m_strToldWhy) {
        m_strToldWhy = why; // a box, or standard error without a window
        MessageBoxA(nullptr, why.toUtf8().constData(), "Orbital Elements", MB_OK | MB_ICONEXCLAMATION);
    }
    if (m_sky) {
        m_strWhy = why; // the cached set stays in use
        Changed();
    } else if (m_strWhy != QStringLiteral("no elements: ") + result.error) {
        // Without a sky the listener is called only when the reason's text differs from the one it
        // already has.
        m_strWhy = QStringLiteral("no elements: ") + result.error;
        Changed();
    }
}

void CStationSky::Changed()
{
    // Calling an empty std::function throws, and a callback need not be set.
    if (m_onChanged)
        m_onChanged();
}
