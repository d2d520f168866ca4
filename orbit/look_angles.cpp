/*
 * Converts a satellite state and a station's geodetic position into elevation, azimuth, range and
 * range rate. SiteToEarthFixed does the station's trigonometry once, and its result can serve many
 * Look calls. Look turns the state by the sidereal angle for its time, takes the difference from
 * the station and projects it on the local east, north and up axes. State and unixTime must belong
 * to the same instant.
 */
#include "look_angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nobrel::orbit {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kEarthRate = 7.29211514670698e-5; // rad/s
constexpr double kWgs84A = 6378.137;               // km
constexpr double kWgs84F = 1 / 298.257223563;
constexpr double kUnixJulianDay = 2440587.5;

} // namespace

double GreenwichSiderealTime(double unixTime)
{
    // 946728000 (2000-01-01T12:00Z) gives 10957.5 + 2440587.5 = 2451545.0, so tut1 is 0 and the
    // angle is 67310.54841 s, about 280.46 degrees.
    const double jdUt1 = unixTime / 86400 + kUnixJulianDay;
    const double tut1 = (jdUt1 - 2451545.0) / 36525.0;
    double seconds =
        -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 + (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
    // 240 seconds of time make one degree. fmod keeps the sign, so a negative sum needs the turn
    // added below.
    double gmst = std::fmod(seconds * kDeg / 240.0, kTwoPi);
    if (gmst < 0)
        gmst += kTwoPi;
    return gmst;
}

SiteVector SiteToEarthFixed(const Site& site)
{
    SiteVector s;
    const double lat = site.latitudeDeg * kDeg;
    const double lon = site.longitudeDeg * kDeg;
    s.sinLat = std::sin(lat);
    s.cosLat = std::cos(lat);
    s.sinLon = std::sin(lon);
    s.cosLon = std::cos(lon);
    const double e2 = kWgs84F * (2 - kWgs84F);
    // Radius of curvature in the prime vertical, km: 6378.137 at the equator and growing towards
    // the poles.
    const double n = kWgs84A / std::sqrt(1 - e2 * s.sinLat * s.sinLat);
    const double h = site.altitudeM / 1000;
    s.r[0] = (n + h) * s.cosLat * s.cosLon;
    s.r[1] = (n + h) * s.cosLat * s.sinLon;
    // The factor 1 - e2 flattens the polar axis: at a pole with no altitude this gives about
    // 6356.752 km.
    s.r[2] = (n * (1 - e2) + h) * s.sinLat;
    return s;
}

LookAngles Look(const State& state, double unixTime, const SiteVector& site)
{
    const double g = GreenwichSiderealTime(unixTime);
    const double cg = std::cos(g), sg = std::sin(g);
    // Earth-fixed position and velocity (the frame turns under the satellite).
    const double x = cg * state.r[0] + sg * state.r[1];
    const double y = -sg * state.r[0] + cg * state.r[1];
    const double z = state.r[2];
    // The frame's own rotation is taken off, so a satellite hanging over one spot gets zero
    // velocity and hence zero range rate.
    const double vx = cg * state.v[0] + sg * state.v[1] + kEarthRate * y;
    const double vy = -sg * state.v[0] + cg * state.v[1] - kEarthRate * x;
    const double vz = state.v[2];
    const double dx = x - site.r[0], dy = y - site.r[1], dz = z - site.r[2];
    const double east = -site.sinLon * dx + site.cosLon * dy;
    const double north = -site.sinLat * site.cosLon * dx - site.sinLat * site.sinLon * dy + site.cosLat * dz;
    const double up = site.cosLat * site.cosLon * dx + site.cosLat * site.sinLon * dy + site.sinLat * dz;
    LookAngles look;
    look.rangeKm = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Rounding can push the ratio just past 1 overhead, where asin would give NaN. The range must
    // not be 0.
    look.elevationDeg = std::asin(std::clamp(up / look.rangeKm, -1.0, 1.0)) / kDeg;
    // East comes first so that the angle runs from north through east; due west yields -90, which
    // becomes 270.
    look.azimuthDeg = std::atan2(east, north) / kDeg;
    if (look.azimuthDeg < 0)
        look.azimuthDeg += 360;
    look.rangeRateKmS = (dx * vx + dy * vy + dz * vz) / look.rangeKm;
    return look;
}

} // namespace nobrel::orbit
