// Look angles of states placed by hand in the site's own sky, and the
// sidereal time they hang on.
#include "look_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace nobrel::orbit;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// A TEME state from an Earth-fixed position and velocity at that time.
State FromEarthFixed(const double r[3], const double v[3], double unixTime)
{
    const double g = GreenwichSiderealTime(unixTime), w = 7.29211514670698e-5;
    const double vi[3] = {v[0] - w * r[1], v[1] + w * r[0], v[2]};
    State s;
    s.r[0] = std::cos(g) * r[0] - std::sin(g) * r[1];
    s.r[1] = std::sin(g) * r[0] + std::cos(g) * r[1];
    s.r[2] = r[2];
    s.v[0] = std::cos(g) * vi[0] - std::sin(g) * vi[1];
    s.v[1] = std::sin(g) * vi[0] + std::cos(g) * vi[1];
    s.v[2] = vi[2];
    return s;
}

} // namespace

TEST(SiderealTime, KnownValues)
{
    // 2000-01-01T12:00:00Z: 280.46061837 degrees; 1992-08-20T12:14:00 (Vallado's example 3-5): 152.578788 degrees.
    EXPECT_NEAR(GreenwichSiderealTime(946728000) / kDeg, 280.46061837, 1e-6);
    EXPECT_NEAR(GreenwichSiderealTime(714312840) / kDeg, 152.578788, 1e-5);
    // 2027-01-02T03:34:05Z and 2050-01-01T00:00:00Z, by python3-sgp4's gstime.
    EXPECT_NEAR(GreenwichSiderealTime(1798769645) / kDeg, 134.03475969299458, 1e-8);
    EXPECT_NEAR(GreenwichSiderealTime(2524608000) / kDeg, 100.84574215984317, 1e-8);
}

TEST(LookAngles, StatesPlacedInTheSitesSky)
{
    const double t = 1798769645; // 2027-01-02T03:34:05Z
    for (const Site site : {Site{48.1, 11.6, 520}, Site{-33.9, 151.2, 40}, Site{78.2, 15.6, 2000}}) {
        const SiteVector sv = SiteToEarthFixed(site);
        const double up[3] = {sv.cosLat * sv.cosLon, sv.cosLat * sv.sinLon, sv.sinLat};
        const double north[3] = {-sv.sinLat * sv.cosLon, -sv.sinLat * sv.sinLon, sv.cosLat};
        // 500 km overhead, climbing at 1 km/s.
        double r[3], v[3];
        for (int i = 0; i < 3; ++i)
            r[i] = sv.r[i] + 500 * up[i], v[i] = up[i];
        LookAngles look = Look(FromEarthFixed(r, v, t), t, sv);
        EXPECT_NEAR(look.elevationDeg, 90, 1e-6);
        EXPECT_NEAR(look.rangeKm, 500, 1e-6);
        EXPECT_NEAR(look.rangeRateKmS, 1, 1e-9);
        // 1000 km due north on the horizon plane, coming nearer at 2 km/s.
        for (int i = 0; i < 3; ++i)
            r[i] = sv.r[i] + 1000 * north[i], v[i] = -2 * north[i];
        look = Look(FromEarthFixed(r, v, t), t, sv);
        EXPECT_NEAR(look.elevationDeg, 0, 1e-6);
        EXPECT_NEAR(std::fmod(look.azimuthDeg + 180, 360), 180, 1e-6);
        EXPECT_NEAR(look.rangeRateKmS, -2, 1e-9);
        // 1000 km east, 1000 km up: 45 degrees at azimuth 90.
        const double east[3] = {-sv.sinLon, sv.cosLon, 0};
        for (int i = 0; i < 3; ++i)
            r[i] = sv.r[i] + 1000 * east[i] + 1000 * up[i], v[i] = 0;
        look = Look(FromEarthFixed(r, v, t), t, sv);
        EXPECT_NEAR(look.elevationDeg, 45, 1e-6);
        EXPECT_NEAR(look.azimuthDeg, 90, 1e-6);
        EXPECT_NEAR(look.rangeRateKmS, 0, 1e-9);
    }
}

TEST(LookAngles, TheSiteStandsOnTheEllipsoidAtItsAltitude)
{
    // The pole is 6356.752 km from the centre; the equator 6378.137 km.
    const SiteVector pole = SiteToEarthFixed({90, 0, 1000});
    EXPECT_NEAR(pole.r[2], 6356.7523142 + 1, 1e-6);
    const SiteVector equator = SiteToEarthFixed({0, 90, -100});
    EXPECT_NEAR(equator.r[1], 6378.137 - 0.1, 1e-9);
    EXPECT_NEAR(equator.r[0], 0, 1e-9);
}
