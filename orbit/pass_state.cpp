/*
 * Works out where a satellite stands for a station now and words it for the operator. PassStateAt
 * takes the look angles and searches ahead, and SetPassAt picks the current or next pass from the
 * result. SetPassAt and PassStateText can be used again with a later time, but look is refreshed
 * in PassStateAt alone.
 */
#include "pass_state.h"

#include "orbit_csv.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace nobrel::orbit {

PassState PassStateAt(const Sgp4& model, const Site& site, double nowUnix, double minElevationDeg, double days)
{
    PassState state;
    // LookAt reports just success or failure, so the model is run again to learn the reason. On
    // failure look keeps its zeros.
    if (!LookAt(model, SiteToEarthFixed(site), nowUnix, state.look))
        state.error = QStringLiteral("No look angles now: %1.").arg(ModelErrorText([&] {
            State s;
            return model.PropagateAt(nowUnix, s);
        }()));
    const PassSearch search = FindPasses(model, site, nowUnix, nowUnix + days * 86400, minElevationDeg);
    // The look error comes first; a search error is kept even when passes were found before it.
    if (state.error.isEmpty())
        state.error = search.error;
    SetPassAt(search.passes, nowUnix, state);
    return state;
}

void SetPassAt(const std::vector<Pass>& passes, double nowUnix, PassState& state)
{
    for (const Pass& p : passes) {
        // A pass ending exactly now still counts. If no pass remains, state is left untouched, so
        // start from a fresh one to get an empty pass.
        if (p.losUnix < nowUnix)
            continue;
        state.inPass = p.aosUnix <= nowUnix;
        state.pass = p;
        return;
    }
}

QString FormatCountdown(double seconds)
{
    // Rounded before the format is chosen: 3599.6 becomes 3600 and prints 1:00:00, while 372
    // prints 6:12.
    const qint64 s = std::max<qint64>(0, std::llround(seconds));
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString PassStateText(const PassState& state, double nowUnix)
{
    // A known pass outranks an error, which is shown just when there is no pass to tell of.
    if (!state.pass)
        return state.error.isEmpty() ? QStringLiteral("no pass in the next 2 days") : state.error;
    const Pass& p = *state.pass;
    if (state.inPass)
        return QStringLiteral("in pass: elevation %1°, azimuth %2°, range %3 km, LOS in %4")
            .arg(state.look.elevationDeg, 0, 'f', 1)
            .arg(std::llround(state.look.azimuthDeg) % 360)
            .arg(QLocale(QLocale::English).toString(qint64(std::llround(state.look.rangeKm))))
            .arg(FormatCountdown(p.losUnix - nowUnix));
    const QString aos =
        QDateTime::fromSecsSinceEpoch(std::llround(p.aosUnix), QTimeZone::utc()).toString(QStringLiteral("HH:mm:ss"));
    return QStringLiteral("next pass %1Z (in %2), max %3°")
        .arg(aos, FormatCountdown(p.aosUnix - nowUnix))
        .arg(std::llround(p.maxElevationDeg));
}

} // namespace nobrel::orbit
