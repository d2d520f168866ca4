// The command line's tables: passes and an ephemeris as CSV, a header line
// and then one line per pass or per time, each ending in "\n".
#pragma once

#include "passes.h"
#include "sgp4.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace nobrel::orbit {

// "2027-01-02T03:14:05Z", to the nearest second.
QString FormatUtcSeconds(double unixTime);
// "2027-01-02T03:14:05.250Z", to the nearest millisecond.
QString FormatUtcMilliseconds(double unixTime);

// aos_utc,tca_utc,los_utc,max_elevation_deg,aos_azimuth_deg,los_azimuth_deg,duration_s
QByteArray PassesCsv(const std::vector<Pass>& passes);

struct EphemerisTable {
    QByteArray csv; // what could be computed, header first
    QString error;  // why it stops short, when it does
};

inline constexpr qint64 kMaxEphemerisRows = 1000000;

// time_utc,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s (TEME, six decimals) from
// fromUnix for that many minutes, every stepSeconds, the last time included
// when it falls on a step. More than kMaxEphemerisRows rows are refused.
EphemerisTable EphemerisCsv(const Sgp4& model, double fromUnix, double minutes, double stepSeconds);

} // namespace nobrel::orbit
