#include "passes.h"

#include <QTimeZone>

#include <cmath>
#include <functional>
#include <limits>

namespace nobrel::orbit {

namespace {

constexpr double kStepSeconds = 60;
constexpr double kCrossingTolerance = 0.01; // seconds
constexpr double kPeakTolerance = 0.05;
constexpr double kLongestPass = 86400; // a pass is given up after a day
constexpr double kLongestSearch = 400 * 86400.0;
const double kGolden = (std::sqrt(5.0) - 1) / 2;

// Elevation above the minimum at a time; remembers the first time the model gave up.
class Sky {
public:
    Sky(const Sgp4& model, const Site& site, double minElevationDeg)
        : m_model(model), m_site(SiteToEarthFixed(site)), m_min(minElevationDeg)
    {
    }

    double Height(double t)
    {
        LookAngles look;
        if (!m_failed && !LookAt(m_model, m_site, t, look)) {
            m_failed = true;
            State state;
            m_error = QStringLiteral("No passes after %1: %2.")
                          .arg(QDateTime::fromSecsSinceEpoch(qint64(t), QTimeZone::utc()).toString(Qt::ISODate),
                               ModelErrorText(m_model.PropagateAt(t, state)));
        }
        return m_failed ? -1e9 : look.elevationDeg - m_min;
    }
    double Azimuth(double t)
    {
        LookAngles look;
        return LookAt(m_model, m_site, t, look) ? look.azimuthDeg : 0;
    }
    bool Failed() const { return m_failed; }
    QString Error() const { return m_error; }

    // The crossing of the minimum between a (below) and b (at or above, or the other way round).
    double Crossing(double a, double b)
    {
        const bool rising = Height(a) < 0;
        while (b - a > kCrossingTolerance) {
            const double mid = (a + b) / 2;
            if ((Height(mid) >= 0) == rising)
                b = mid;
            else
                a = mid;
        }
        return rising ? b : a;
    }

    // The highest point between a and b, elevation taken to have one peak there.
    double Peak(double a, double b)
    {
        double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
        double fc = Height(c), fd = Height(d);
        while (b - a > kPeakTolerance) {
            if (fc > fd) {
                b = d, d = c, fd = fc;
                c = b - kGolden * (b - a), fc = Height(c);
            } else {
                a = c, c = d, fc = fd;
                d = a + kGolden * (b - a), fd = Height(d);
            }
        }
        return (a + b) / 2;
    }

private:
    const Sgp4& m_model;
    SiteVector m_site;
    double m_min;
    bool m_failed = false;
    QString m_error;
};

struct Sample {
    double t;
    double h;
};

// Walks the samples a step apart, opening a pass at each rise, keeping the
// highest peak of the open pass, and closing it at the set.
class PassWalk {
public:
    PassWalk(Sky& sky, double minElevationDeg, std::function<void(const Pass&)> keep)
        : m_sky(sky), m_min(minElevationDeg), m_keep(std::move(keep))
    {
    }

    // A pass already under way at the first sample (one that lasts beyond a day).
    void OpenAt(double t) { Open(t); }

    void Step(const Sample& prev, const Sample& cur, const Sample& next)
    {
        if (cur.h < 0 && next.h >= 0)
            Open(m_sky.Crossing(cur.t, next.t));
        if (prev.h < cur.h && cur.h >= next.h)
            Peak(prev.t, next.t);
        if (m_bOpen && cur.h >= 0 && next.h < 0)
            Close(m_sky.Crossing(cur.t, next.t));
    }

    bool IsOpen() const { return m_bOpen; }

private:
    void Open(double aos)
    {
        m_bOpen = true;
        m_pass = Pass{};
        m_pass.aosUnix = aos;
        m_pass.maxElevationDeg = -std::numeric_limits<double>::infinity();
    }

    void Peak(double a, double b)
    {
        const double top = m_sky.Peak(a, b);
        const double height = m_sky.Height(top);
        if (m_bOpen && height + m_min > m_pass.maxElevationDeg) {
            m_pass.tcaUnix = top;
            m_pass.maxElevationDeg = height + m_min;
        } else if (!m_bOpen && height >= 0) {
            // A short pass between two steps, both below the minimum.
            m_keep({m_sky.Crossing(a, top), top, m_sky.Crossing(top, b), height + m_min});
        }
    }

    void Close(double los)
    {
        m_pass.losUnix = los;
        if (!std::isfinite(m_pass.maxElevationDeg)) {
            m_pass.tcaUnix = (m_pass.aosUnix + m_pass.losUnix) / 2;
            m_pass.maxElevationDeg = m_sky.Height(m_pass.tcaUnix) + m_min;
        }
        m_keep(m_pass);
        m_bOpen = false;
    }

    Sky& m_sky;
    double m_min;
    std::function<void(const Pass&)> m_keep;
    bool m_bOpen = false;
    Pass m_pass;
};

} // namespace

bool LookAt(const Sgp4& model, const SiteVector& site, double unixTime, LookAngles& look)
{
    State state;
    if (model.PropagateAt(unixTime, state) != ModelError::None)
        return false;
    look = Look(state, unixTime, site);
    return true;
}

PassSearch FindPasses(const Sgp4& model, const Site& site, double fromUnix, double toUnix, double minElevationDeg)
{
    PassSearch search;
    if (!std::isfinite(fromUnix) || !std::isfinite(toUnix) || !std::isfinite(minElevationDeg) || toUnix < fromUnix)
        return search;
    toUnix = std::min(toUnix, fromUnix + kLongestSearch);
    Sky sky(model, site, minElevationDeg);
    const auto keep = [&](Pass pass) {
        if (pass.losUnix >= fromUnix && pass.aosUnix <= toUnix) {
            pass.aosAzimuthDeg = sky.Azimuth(pass.aosUnix);
            pass.losAzimuthDeg = sky.Azimuth(pass.losUnix);
            search.passes.push_back(pass);
        }
    };
    // Start below the minimum, stepping back out of a pass under way.
    Sample cur{fromUnix, sky.Height(fromUnix)};
    for (int back = 0; cur.h >= 0 && back * kStepSeconds < kLongestPass; ++back)
        cur = {cur.t - kStepSeconds, sky.Height(cur.t - kStepSeconds)};
    PassWalk walk(sky, minElevationDeg, keep);
    if (cur.h >= 0)
        walk.OpenAt(cur.t);
    Sample prev{cur.t - kStepSeconds, sky.Height(cur.t - kStepSeconds)};
    while (!sky.Failed()) {
        const Sample next{cur.t + kStepSeconds, sky.Height(cur.t + kStepSeconds)};
        if (sky.Failed())
            break;
        walk.Step(prev, cur, next);
        prev = cur;
        cur = next;
        if ((cur.t > toUnix && !walk.IsOpen()) || cur.t > toUnix + kLongestPass)
            break;
    }
    search.error = sky.Error();
    return search;
}

} // namespace nobrel::orbit
