/*
 * Writes passes and a propagated ephemeris as CSV text, with times in UTC. Both tables share the
 * time formatters, which round before they hand whole milliseconds to Format. PassesCsv formats
 * finished results, while EphemerisCsv runs the model row by row and keeps the rows made before a
 * failure.
 */
#include "orbit_csv.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace nobrel::orbit {

namespace {

QString Format(qint64 msecs, const char* format)
{
    // The text is built in UTC, which is what makes the appended Z true.
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()).toString(QLatin1String(format)) + 'Z';
}

QByteArray Degrees(double value)
{
    return QByteArray::number(value, 'f', 1);
}

// 359.96 is written 0.0, not 360.0.
QByteArray Azimuth(double value)
{
    return Degrees(std::round(value * 10) >= 3600 ? 0.0 : value);
}

} // namespace

QString FormatUtcSeconds(double unixTime)
{
    // Rounding comes before the split into fields, so it carries: 59.6 s is written as 00:01:00,
    // not 00:00:59.
    return Format(qint64(std::llround(unixTime)) * 1000, "yyyy-MM-ddTHH:mm:ss");
}

QString FormatUtcMilliseconds(double unixTime)
{
    return Format(qint64(std::llround(unixTime * 1000)), "yyyy-MM-ddTHH:mm:ss.zzz");
}

QByteArray PassesCsv(const std::vector<Pass>& passes)
{
    QByteArray csv = "aos_utc,tca_utc,los_utc,max_elevation_deg,aos_azimuth_deg,los_azimuth_deg,duration_s\n";
    for (const Pass& p : passes) {
        // The duration is the difference of the rounded ends, so it agrees with the printed times:
        // 10.4 to 20.6 gives 21 - 10 = 11, though the raw length is 10.2.
        const qint64 aos = std::llround(p.aosUnix), los = std::llround(p.losUnix);
        csv += FormatUtcSeconds(p.aosUnix).toLatin1() + ',' + FormatUtcSeconds(p.tcaUnix).toLatin1() + ',' +
               FormatUtcSeconds(p.losUnix).toLatin1() + ',' + Degrees(p.maxElevationDeg) + ',' +
               Azimuth(p.aosAzimuthDeg) + ',' + Azimuth(p.losAzimuthDeg) + ',' + QByteArray::number(los - aos) + '\n';
    }
    return csv;
}

EphemerisTable EphemerisCsv(const Sgp4& model, double fromUnix, double minutes, double stepSeconds)
{
    EphemerisTable table;
    table.csv = "time_utc,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s\n";
    // The negated comparisons also refuse NaN, which would pass a plain "stepSeconds <= 0".
    if (!(stepSeconds > 0) || !(minutes >= 0) || !std::isfinite(fromUnix) || !std::isfinite(minutes)) {
        table.error = QStringLiteral("An ephemeris needs a start, 0 or more minutes and a step above 0 seconds.");
        return table;
    }
    // Compared as double before the conversion to qint64, which a huge quotient would overflow.
    if (minutes * 60 / stepSeconds >= double(kMaxEphemerisRows)) {
        table.error = QStringLiteral("An ephemeris of more than %1 lines is not made.").arg(kMaxEphemerisRows);
        return table;
    }
    // Times counted in whole steps from the start, so that no rounding drifts.
    const qint64 rows = qint64(std::floor(minutes * 60 / stepSeconds + 1e-9)) + 1;
    for (qint64 i = 0; i < rows; ++i) {
        const double t = fromUnix + double(i) * stepSeconds;
        State s;
        if (const ModelError error = model.PropagateAt(t, s); error != ModelError::None) {
            // The header and earlier rows stay in csv, so a caller must check error to tell a
            // shortened table from a full one.
            table.error =
                QStringLiteral("No states from %1 on: %2.").arg(FormatUtcMilliseconds(t), ModelErrorText(error));
            return table;
        }
        QByteArray line = FormatUtcMilliseconds(t).toLatin1();
        for (double value : {s.r[0], s.r[1], s.r[2], s.v[0], s.v[1], s.v[2]})
            line += ',' + QByteArray::number(value, 'f', 6);
        table.csv += line + '\n';
    }
    return table;
}

} // namespace nobrel::orbit
