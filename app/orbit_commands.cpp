/*
 * Answers the two table commands, passes and ephemeris, with an exit code, or with nullopt when
 * neither was asked for, so that the caller goes on. The settings supply elements, place and
 * lowest elevation where the command line leaves them out. The elements become an SGP4 model
 * first, since both tables are computed from it. The CSV goes to standard output; a failure puts
 * its reason on standard error and gives code 1.
 */
#include "orbit_commands.h"

#include "command_line.h"
#include "station_settings.h"

#include "elements_source.h"
#include "orbit_csv.h"
#include "passes.h"

#include <QDateTime>

#include <cstdio>

namespace nobrel::app {

namespace {

constexpr int kDefaultDays = 2;

int Fail(const QString& why)
{
    std::fprintf(stderr, "nobrel: %s\n", why.toLocal8Bit().constData());
    return 1;
}

void Print(const QByteArray& csv)
{
    std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), stdout);
    std::fflush(stdout);
}

// The elements the command line names, else the settings' (a URL's from the cache).
nobrel::orbit::ElementsResult Elements(const CNobrelCommandLineInfo& info, const CStationSettings& station,
                                       const COrbitSettings& orbit)
{
    const qint64 wanted = station.m_place.m_nNoradId.value_or(0);
    if (!info.m_strElementsFile.IsEmpty())
        return nobrel::orbit::ReadElementsFile(QString::fromLocal8Bit(info.m_strElementsFile.str().c_str()), wanted);
    return nobrel::orbit::ElementsFromSource(nobrel::orbit::ParseElementsSource(orbit.m_strElements), wanted);
}

std::optional<nobrel::orbit::Site> Place(const CNobrelCommandLineInfo& info, const CStationPlace& place)
{
    // A site from the command line is taken whole; otherwise latitude and longitude must both be
    // set, while a missing altitude counts as 0.
    if (info.m_site)
        return info.m_site;
    if (!place.m_dLatitude || !place.m_dLongitude)
        return std::nullopt;
    return nobrel::orbit::Site{*place.m_dLatitude, *place.m_dLongitude, place.m_dAltitude.value_or(0)};
}

int Passes(const CNobrelCommandLineInfo& info, const nobrel::orbit::Sgp4& model, const CStationSettings& station,
           const COrbitSettings& orbit)
{
    const std::optional<nobrel::orbit::Site> site = Place(info, station.m_place);
    if (!site)
        return Fail(QStringLiteral("no place: --site is not given and [Station] Latitude and Longitude are not set"));
    // Times are seconds since the Unix epoch. With no start the search begins now, and with no day
    // count it spans 2 * 86400 = 172800 seconds.
    const double from = info.m_dFrom.value_or(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    const double to = from + info.m_nDays.value_or(kDefaultDays) * 86400.0;
    const nobrel::orbit::PassSearch search =
        nobrel::orbit::FindPasses(model, *site, from, to, info.m_dMinElevation.value_or(orbit.m_dMinElevation));
    // Whatever passes the search returned are printed even when it also reports an error; the exit
    // code is then 1.
    Print(nobrel::orbit::PassesCsv(search.passes));
    return search.error.isEmpty() ? 0 : Fail(search.error);
}

} // namespace

std::optional<int> RunOrbitCommand(const CNobrelCommandLineInfo& info)
{
    if (!info.m_bPasses && !info.m_bEphemeris)
        return std::nullopt;
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    const CStationSettings station = CStationSettings::Load(store);
    const COrbitSettings orbit = COrbitSettings::Load(store);
    const nobrel::orbit::ElementsResult elements = Elements(info, station, orbit);
    if (!elements.elements)
        return Fail(QStringLiteral("no elements: ") + elements.error);
    const nobrel::orbit::Sgp4::Made made = nobrel::orbit::Sgp4::FromElements(*elements.elements);
    if (!made.model)
        return Fail(QStringLiteral("no elements: ") + made.error);
    if (info.m_bPasses)
        return Passes(info, *made.model, station, orbit);
    // Start, minutes and step have no defaults here: all three must be set whenever the ephemeris
    // is asked for.
    const nobrel::orbit::EphemerisTable table =
        nobrel::orbit::EphemerisCsv(*made.model, *info.m_dFrom, *info.m_dMinutes, *info.m_dStep);
    Print(table.csv);
    return table.error.isEmpty() ? 0 : Fail(table.error);
}

} // namespace nobrel::app
