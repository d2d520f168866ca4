// The near-Earth orbit model SGP4 (Spacetrack Report #3 as revised in 2006),
// with the WGS-72 constants two-line elements are made for: a satellite's
// position and velocity in the TEME frame at any time from its elements.
// Elements of a period of 225 minutes or more need the deep-space model,
// which this program does not have: they are refused.
#pragma once

#include "elements.h"

#include <QString>

#include <optional>

namespace nobrel::orbit {

struct State {
    double r[3] = {}; // km, TEME
    double v[3] = {}; // km/s
};

// Where the model gives up at a given time; the numbers are the model's own.
enum class ModelError {
    None = 0,
    MeanEccentricity = 1, // mean eccentricity outside -0.001 .. 1
    MeanMotion = 2,       // mean motion not above 0
    SemiLatusRectum = 4,  // semi-latus rectum below 0
    Decayed = 6,          // the satellite is below the Earth's surface
};

QString ModelErrorText(ModelError error);

class Sgp4 {
public:
    struct Made;
    // The model for a set, or why it cannot be made (deep space, no orbit).
    static Made FromElements(const Elements& elements);

    // The state minutesSinceEpoch after the epoch; on an error state is left as it was.
    ModelError Propagate(double minutesSinceEpoch, State& state) const;
    // The same at a time in seconds since 1970-01-01T00:00:00Z.
    ModelError PropagateAt(double unixTime, State& state) const
    {
        return Propagate((unixTime - m_epochUnix) / 60.0, state);
    }
    double EpochUnix() const { return m_epochUnix; }
    double PeriodMinutes() const;

private:
    Sgp4() = default;

    double m_epochUnix = 0;
    // The mean elements at epoch (radians, radians a minute) and the model's coefficients.
    double m_bstar = 0, m_ecco = 0, m_inclo = 0, m_nodeo = 0, m_argpo = 0, m_mo = 0, m_no = 0;
    double m_cosio = 0, m_sinio = 0, m_con41 = 0, m_x1mth2 = 0, m_x7thm1 = 0;
    double m_cc1 = 0, m_cc4 = 0, m_cc5 = 0, m_d2 = 0, m_d3 = 0, m_d4 = 0, m_delmo = 0, m_eta = 0;
    double m_argpdot = 0, m_omgcof = 0, m_sinmao = 0, m_t2cof = 0, m_t3cof = 0, m_t4cof = 0, m_t5cof = 0;
    double m_xlcof = 0, m_aycof = 0, m_xmcof = 0, m_mdot = 0, m_nodecf = 0, m_nodedot = 0;
    bool m_bSimple = false; // perigee below 220 km: the shorter drag series
};

struct Sgp4::Made {
    std::optional<Sgp4> model;
    QString error;
};

} // namespace nobrel::orbit
