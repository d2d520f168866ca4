// Where a satellite stands in a ground station's sky: the TEME frame turned
// to the Earth-fixed one by Greenwich mean sidereal time (IAU 1982, polar
// motion neglected), the station on the WGS-84 ellipsoid at its altitude.
#pragma once

#include "sgp4.h"

namespace nobrel::orbit {

struct Site {
    double latitudeDeg = 0;  // north
    double longitudeDeg = 0; // east
    double altitudeM = 0;    // above the ellipsoid
};

struct LookAngles {
    double elevationDeg = 0;
    double azimuthDeg = 0; // from north through east, [0, 360)
    double rangeKm = 0;
    double rangeRateKmS = 0; // positive while the satellite draws away
};

// Greenwich mean sidereal time in radians, [0, 2 pi), at a time in seconds since 1970 (UT1 taken as UTC).
double GreenwichSiderealTime(double unixTime);

// The site's place in the Earth-fixed frame, km.
struct SiteVector {
    double r[3] = {};
    double sinLat = 0, cosLat = 0, sinLon = 0, cosLon = 0;
};
SiteVector SiteToEarthFixed(const Site& site);

// The look angles of a TEME state at that time.
LookAngles Look(const State& state, double unixTime, const SiteVector& site);

} // namespace nobrel::orbit
