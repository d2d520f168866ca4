/*
 * Predicts a satellite's position and velocity from mean elements with the near-Earth SGP4 model.
 * FromElements checks the elements, derives the coefficients that do not depend on time and proves
 * them with a trial run at the epoch. Propagate then evaluates them for a time offset without
 * changing the object, so times may come in any order. Inside, lengths are in Earth radii, times
 * in minutes and angles in radians; states leave in km and km/s.
 */
#include "sgp4.h"

#include <cmath>
#include <numbers>

namespace nobrel::orbit {

namespace {

// WGS-72, as the elements are fitted with.
constexpr double kMu = 398600.8;          // km^3/s^2
// The model's unit of length. The station ellipsoid uses the WGS-84 radius of 6378.137 km; the two
// must stay separate.
constexpr double kEarthRadius = 6378.135; // km
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3oJ2 = kJ3 / kJ2;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180;
constexpr double kX2o3 = 2.0 / 3.0;
constexpr double kMinutesPerDay = 1440.0;

// Square root of the gravitational parameter in Earth radii and minutes, about 0.0743669. It links
// mean motion and semi-major axis: n = xke / a^1.5.
double Xke()
{
    static const double xke = 60.0 / std::sqrt(kEarthRadius * kEarthRadius * kEarthRadius / kMu);
    return xke;
}

} // namespace

// The texts are clauses without capital or full stop, because callers set them into their own
// sentences after a colon.
QString ModelErrorText(ModelError error)
{
    switch (error) {
    case ModelError::None:
        return {};
    case ModelError::MeanEccentricity:
        return QStringLiteral("the orbit model's mean eccentricity left the range 0 to 1");
    case ModelError::MeanMotion:
        return QStringLiteral("the orbit model's mean motion fell to 0");
    case ModelError::SemiLatusRectum:
        return QStringLiteral("the orbit model's semi-latus rectum fell below 0");
    case ModelError::Decayed:
        return QStringLiteral("the satellite has decayed by these elements");
    }
    return {};
}

// Meaningful once m_no holds the recovered mean motion in radians per minute.
double Sgp4::PeriodMinutes() const
{
    return kTwoPi / m_no;
}

Sgp4::Made Sgp4::FromElements(const Elements& e)
{
    const double xke = Xke();
    Sgp4 s;
    s.m_epochUnix = e.epochUnix;
    s.m_bstar = e.bstar;
    s.m_ecco = e.eccentricity;
    s.m_inclo = e.inclinationDeg * kDeg;
    s.m_nodeo = e.raanDeg * kDeg;
    s.m_argpo = e.argPerigeeDeg * kDeg;
    s.m_mo = e.meanAnomalyDeg * kDeg;
    // Revolutions per day to radians per minute: 15.5 becomes about 0.06763.
    const double noKozai = e.meanMotion * kTwoPi / kMinutesPerDay;
    // Written as negations so that NaN is refused too. An eccentricity below 1 also keeps the
    // later divisions by 1 - e^2 from hitting zero.
    if (!(noKozai > 0) || !(s.m_ecco >= 0 && s.m_ecco < 1))
        return {std::nullopt, QStringLiteral("These elements describe no orbit.")};

    // Recover the mean motion and semi-major axis from the Kozai mean motion.
    const double eccsq = s.m_ecco * s.m_ecco;
    const double omeosq = 1 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    s.m_cosio = std::cos(s.m_inclo);
    const double cosio2 = s.m_cosio * s.m_cosio;
    // First guess of the axis from the unrecovered motion: 0.06763 gives about 1.065 Earth radii.
    // Two corrections for the Earth's flattening follow.
    const double ak = std::pow(xke / noKozai, kX2o3);
    const double d1 = 0.75 * kJ2 * (3 * cosio2 - 1) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
    del = d1 / (adel * adel);
    s.m_no = noKozai / (1 + del);
    const double ao = std::pow(xke / s.m_no, kX2o3);
    s.m_sinio = std::sin(s.m_inclo);
    const double po = ao * omeosq;
    const double con42 = 1 - 5 * cosio2;
    s.m_con41 = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    const double rp = ao * (1 - s.m_ecco);

    // Must wait for m_no, since the recovered motion decides the period. A geostationary orbit, at
    // about 1436 minutes, is turned away here.
    if (s.PeriodMinutes() >= 225)
        return {std::nullopt, QStringLiteral("These elements have a period of %1 minutes: the deep-space model they "
                                             "need (225 minutes and more) is not supported.")
                                  .arg(s.PeriodMinutes(), 0, 'f', 1)};

    // With a perigee below 220 km the higher drag terms are left out. Propagate tests the same
    // flag, so the d and t3 to t5 coefficients are read just when they were set below.
    s.m_bSimple = rp < 220 / kEarthRadius + 1;
    // The atmosphere's density function starts lower for a low perigee.
    double sfour = 78 / kEarthRadius + 1;
    double qzms24 = std::pow((120 - 78) / kEarthRadius, 4);
    const double perige = (rp - 1) * kEarthRadius;
    if (perige < 156) {
        // Kilometres for now: a perigee of 120 km gives 42, and below 98 km the value is held at
        // 20.
        sfour = perige < 98 ? 20 : perige - 78;
        qzms24 = std::pow((120 - sfour) / kEarthRadius, 4);
        // Converted to a radius in Earth radii last, because the line above needs the height in
        // kilometres.
        sfour = sfour / kEarthRadius + 1;
    }
    const double pinvsq = 1 / posq;
    const double tsi = 1 / (ao - sfour);
    s.m_eta = ao * s.m_ecco * tsi;
    const double etasq = s.m_eta * s.m_eta;
    const double eeta = s.m_ecco * s.m_eta;
    // The absolute value keeps the power of 3.5 below from yielding NaN when etasq exceeds 1.
    const double psisq = std::fabs(1 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * s.m_no *
                       (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                        0.375 * kJ2 * tsi / psisq * s.m_con41 * (8 + 3 * etasq * (8 + etasq)));
    // The main drag coefficient. With a B* of 0 it vanishes, and with it t2cof, nodecf and the d
    // terms.
    s.m_cc1 = s.m_bstar * cc2;
    // Divides by the eccentricity, so nearly circular orbits, at 1e-4 or less, get 0; m_xmcof has
    // the same guard.
    const double cc3 = s.m_ecco > 1e-4 ? -2 * coef * tsi * kJ3oJ2 * s.m_no * s.m_sinio / s.m_ecco : 0;
    s.m_x1mth2 = 1 - cosio2;
    s.m_cc4 = 2 * s.m_no * coef1 * ao * omeosq *
              (s.m_eta * (2 + 0.5 * etasq) + s.m_ecco * (0.5 + 2 * etasq) -
               kJ2 * tsi / (ao * psisq) *
                   (-3 * s.m_con41 * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                    0.75 * s.m_x1mth2 * (2 * etasq - eeta * (1 + etasq)) * std::cos(2 * s.m_argpo)));
    s.m_cc5 = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * kJ2 * pinvsq * s.m_no;
    const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
    const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * s.m_no;
    s.m_mdot = s.m_no + 0.5 * temp1 * rteosq * s.m_con41 + 0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
    s.m_argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
                  temp3 * (3 - 36 * cosio2 + 49 * cosio4);
    const double xhdot1 = -temp1 * s.m_cosio;
    s.m_nodedot = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * s.m_cosio;
    s.m_omgcof = s.m_bstar * cc3 * std::cos(s.m_argpo);
    s.m_xmcof = s.m_ecco > 1e-4 ? -kX2o3 * coef * s.m_bstar / eeta : 0;
    s.m_nodecf = 3.5 * omeosq * xhdot1 * s.m_cc1;
    s.m_t2cof = 1.5 * s.m_cc1;
    // The model's guard against division by zero at an inclination of 180 degrees.
    const double xlcofDen = std::fabs(s.m_cosio + 1) > 1.5e-12 ? 1 + s.m_cosio : 1.5e-12;
    s.m_xlcof = -0.25 * kJ3oJ2 * s.m_sinio * (3 + 5 * s.m_cosio) / xlcofDen;
    s.m_aycof = -0.5 * kJ3oJ2 * s.m_sinio;
    // This and m_sinmao hold the epoch values that Propagate subtracts, so that those periodic
    // drag corrections are zero at t = 0.
    s.m_delmo = std::pow(1 + s.m_eta * std::cos(s.m_mo), 3);
    s.m_sinmao = std::sin(s.m_mo);
    s.m_x7thm1 = 7 * cosio2 - 1;
    if (!s.m_bSimple) {
        const double cc1sq = s.m_cc1 * s.m_cc1;
        s.m_d2 = 4 * ao * tsi * cc1sq;
        const double temp = s.m_d2 * tsi * s.m_cc1 / 3;
        s.m_d3 = (17 * ao + sfour) * temp;
        s.m_d4 = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * s.m_cc1;
        s.m_t3cof = s.m_d2 + 2 * cc1sq;
        s.m_t4cof = 0.25 * (3 * s.m_d3 + s.m_cc1 * (12 * s.m_d2 + 10 * cc1sq));
        s.m_t5cof =
            0.2 * (3 * s.m_d4 + 12 * s.m_cc1 * s.m_d3 + 6 * s.m_d2 * s.m_d2 + 15 * cc1sq * (2 * s.m_d2 + cc1sq));
    }
    // Comes last because it needs the finished coefficients. It turns away sets that already fail
    // at their epoch, such as one whose orbit lies below the surface.
    State atEpoch;
    if (const ModelError error = s.Propagate(0, atEpoch); error != ModelError::None)
        return {std::nullopt, QStringLiteral("These elements fail at their own epoch: %1.").arg(ModelErrorText(error))};
    return {s, {}};
}

// Takes minutes from the epoch, negative for earlier times. state is written at the very end, so
// after an error it still holds what the caller put there.
ModelError Sgp4::Propagate(double t, State& state) const
{
    const double xke = Xke();
    // Converts model speed to km/s; about 7.905, the circular speed at one Earth radius.
    const double vkmpersec = kEarthRadius * xke / 60;

    // Secular gravity and atmospheric drag.
    const double xmdf = m_mo + m_mdot * t;
    const double argpdf = m_argpo + m_argpdot * t;
    const double nodedf = m_nodeo + m_nodedot * t;
    double argpm = argpdf;
    double mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + m_nodecf * t2;
    // Drag acts in three ways: tempa shrinks the axis, tempe lowers the eccentricity and templ
    // moves the satellite ahead along its orbit.
    double tempa = 1 - m_cc1 * t;
    double tempe = m_bstar * m_cc4 * t;
    double templ = m_t2cof * t2;
    if (!m_bSimple) {
        const double delomg = m_omgcof * t;
        const double delmtemp = 1 + m_eta * std::cos(xmdf);
        const double delm = m_xmcof * (delmtemp * delmtemp * delmtemp - m_delmo);
        const double temp = delomg + delm;
        // What the anomaly gains the perigee loses, so their sum is unchanged. The new mm must be
        // ready before tempe uses its sine.
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - m_d2 * t2 - m_d3 * t3 - m_d4 * t4;
        tempe = tempe + m_bstar * m_cc5 * (std::sin(mm) - m_sinmao);
        templ = templ + m_t3cof * t3 + t4 * (m_t4cof + t * m_t5cof);
    }
    double nm = m_no;
    if (nm <= 0)
        return ModelError::MeanMotion;
    const double am = std::pow(xke / nm, kX2o3) * tempa * tempa;
    // Recomputed from the shrunken axis, so a decaying orbit speeds up.
    nm = xke / std::pow(am, 1.5);
    double em = m_ecco - tempe;
    // Drag may carry the eccentricity slightly below 0, which is tolerated down to -0.001 and then
    // raised to 1e-6. The finite test catches sums that overflowed.
    if (em >= 1 || em < -0.001 || !std::isfinite(em))
        return ModelError::MeanEccentricity;
    if (em < 1e-6)
        em = 1e-6;
    mm = mm + m_no * templ;
    // The sum is formed before the angles are reduced, and mm is then recovered from it, so the
    // three still add up to the same longitude apart from whole turns.
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, kTwoPi);
    argpm = std::fmod(argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    mm = std::fmod(xlm - argpm - nodem, kTwoPi);

    // Long-period periodics.
    const double axnl = em * std::cos(argpm);
    double temp = 1 / (am * (1 - em * em));
    // axnl and aynl are eccentricity times cosine and sine of the perigee argument, which stays
    // well behaved for near-circular orbits where perigee itself is ill defined. The odd zonal
    // term J3 enters here and in xl.
    const double aynl = em * std::sin(argpm) + temp * m_aycof;
    const double xl = mm + argpm + nodem + temp * m_xlcof * axnl;

    // Kepler's equation.
    const double u = std::fmod(xl - nodem, kTwoPi);
    // eo1 is the eccentric anomaly plus the argument of perigee, not the anomaly alone.
    double eo1 = u;
    // Any value of 1e-12 or more would do; it just lets the loop start.
    double tem5 = 9999.9;
    double sineo1 = 0, coseo1 = 0;
    // Newton's method, ended by a correction below 1e-12 or after ten rounds, in which case the
    // last value is used as it is.
    for (int ktr = 1; std::fabs(tem5) >= 1e-12 && ktr <= 10; ++ktr) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        // Caps a correction at 0.95 radians so that a step at high eccentricity cannot overshoot
        // far.
        if (std::fabs(tem5) >= 0.95)
            tem5 = tem5 > 0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1 - el2);
    // Negative once el2 passes 1. The test must stand before the square roots of pl and 1 - el2.
    if (pl < 0)
        return ModelError::SemiLatusRectum;
    const double rl = am * (1 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1 - el2);
    temp = esine / (1 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    // atan2 takes both components to find the right quadrant for the argument of latitude.
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1 - 2 * sinu * sinu;
    temp = 1 / pl;
    const double temp1 = 0.5 * kJ2 * temp;
    const double temp2 = temp1 * temp;
    // From here the J2 terms, which swing twice per orbit, correct radius, latitude argument,
    // node, inclination and the two speeds.
    const double mrt = rl * (1 - 1.5 * temp2 * betal * m_con41) + 0.5 * temp1 * m_x1mth2 * cos2u;
    su = su - 0.25 * temp2 * m_x7thm1 * sin2u;
    const double xnode = nodem + 1.5 * temp2 * m_cosio * sin2u;
    const double xinc = m_inclo + 1.5 * temp2 * m_cosio * m_sinio * cos2u;
    const double mvt = rdotl - nm * temp1 * m_x1mth2 * sin2u / xke;
    const double rvdot = rvdotl + nm * temp1 * (m_x1mth2 * cos2u + 1.5 * m_con41) / xke;
    // mrt is in Earth radii, so 0.99 means a point below the surface.
    if (!(mrt >= 1)) // also when the sums ran out of numbers
        return ModelError::Decayed;

    // Orientation vectors, then position and velocity.
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    // u points from the Earth's centre to the satellite; v, below, is perpendicular to it in the
    // orbit plane, towards the motion.
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;
    const double mr = mrt * kEarthRadius;
    state.r[0] = mr * ux;
    state.r[1] = mr * uy;
    state.r[2] = mr * uz;
    // mvt is the radial speed along u and rvdot the transverse speed along v.
    state.v[0] = (mvt * ux + rvdot * vx) * vkmpersec;
    state.v[1] = (mvt * uy + rvdot * vy) * vkmpersec;
    state.v[2] = (mvt * uz + rvdot * vz) * vkmpersec;
    return ModelError::None;
}

} // namespace nobrel::orbit
