// The passes of a satellite over a station: every interval in which its
// elevation is at or above a minimum, with AOS and LOS to well within a
// second, the time of closest approach (the highest elevation) and that
// elevation. Found by stepping a minute at a time and refining each crossing
// and each peak, so that a short, low pass between two steps is not missed.
#pragma once

#include "look_angles.h"
#include "sgp4.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace nobrel::orbit {

struct Pass {
    double aosUnix = 0; // seconds since 1970-01-01T00:00:00Z
    double tcaUnix = 0;
    double losUnix = 0;
    double maxElevationDeg = 0;
    double aosAzimuthDeg = 0;
    double losAzimuthDeg = 0;

    double DurationSeconds() const { return losUnix - aosUnix; }
};

struct PassSearch {
    std::vector<Pass> passes;
    QString error; // the model gave up before the end (the satellite decayed): passes until then
};

// Every pass that is under way at some time in [fromUnix, toUnix], whole: a
// pass already begun at fromUnix has its real AOS, one still on at toUnix its
// real LOS.
PassSearch FindPasses(const Sgp4& model, const Site& site, double fromUnix, double toUnix, double minElevationDeg);

// The look angles at a time, or false when the model gives up there.
bool LookAt(const Sgp4& model, const SiteVector& site, double unixTime, LookAngles& look);

} // namespace nobrel::orbit
