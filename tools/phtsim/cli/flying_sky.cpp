/*
 * Answers whether the satellite is over the site's horizon at a moment of the run, by running an
 * SGP4 model on a clock that may go faster than the wall's. The model is read from an elements
 * file, or found by making up a nearly circular orbit and shifting it until its first pass begins
 * when asked. Both ways return an object even when they fail, with the reason in error_, so Ok()
 * is to be asked before the rest. Wall seconds become sky time through SkyTime(), counted from the
 * moment of construction.
 */
#include "flying_sky.h"

#include "elements_source.h"
#include "orbit_csv.h"
#include "passes.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numbers>

namespace phtsim::cli {
namespace {

using namespace nobrel::orbit;

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kMeanMotion = 15.158; // revolutions a day: about 95 minutes
constexpr double kInclination = 97.5;  // degrees: over every latitude up to 82.5 and near it
constexpr double kHalfPass = 300;      // seconds from AOS to the top of a high pass, a first guess

double WallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Turn(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360;
    // 359.99996 would be printed as 360.0000, a full turn, so it becomes 0; -30 has already become
    // 330 above.
    return degrees >= 359.99995 ? 0 : degrees; // written with four decimals
}

// The digit goes into column 69, so the line handed in must be exactly 68 characters long; the
// formats in Lines() are laid out for that.
QByteArray WithChecksum(const std::string& line)
{
    const QByteArray text = QByteArray::fromStdString(line);
    return text + char('0' + ElementsChecksum(text));
}

// A circular orbit whose ground track crosses the site, northbound, at tca.
std::pair<QByteArray, QByteArray> Lines(long catalogue, double epoch_unix, const Site& site, double tca)
{
    const std::time_t whole = static_cast<std::time_t>(std::floor(epoch_unix));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    const double of_day = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec + (epoch_unix - double(whole));
    // Days count from 1, so noon on 1 January gives 1.5, written as 001.50000000.
    const double day = utc.tm_yday + 1 + of_day / 86400.0;
    const double inclination = kInclination * kDeg;
    // Beyond 82.5 degrees of latitude the ratio passes 1 and asin would give NaN. At 85 degrees it
    // is about 1.005 and is clamped, so the orbit's northernmost point is used instead.
    const double ratio = std::clamp(std::sin(site.latitudeDeg * kDeg) / std::sin(inclination), -1.0, 1.0);
    const double u = std::asin(ratio); // argument of latitude at the site
    // How far east of the ascending node the site's meridian lies. At latitude 45, u is about 45.5
    // degrees and this about -7.6: the orbit is retrograde, so the node lies east of the site.
    const double along = std::atan2(std::cos(inclination) * std::sin(u), std::cos(u)) / kDeg;
    const double raan = Turn(site.longitudeDeg + GreenwichSiderealTime(tca) / kDeg - along);
    // Perigee is put at the node, so the anomaly counts from there, taken back from tca to the
    // epoch at about 0.063 degrees a second: u of 45.5 and a tca 600 seconds ahead give about 7.6.
    const double anomaly = Turn(u / kDeg - kMeanMotion * 360.0 * (tca - epoch_unix) / 86400.0);
    char line1[80], line2[80];
    std::snprintf(line1, sizeof line1, "1 %05ldU 27001A   %02d%012.8f  .00000000  00000-0  00000-0 0  999", catalogue,
                  utc.tm_year % 100, day);
    std::snprintf(line2, sizeof line2, "2 %05ld %8.4f %8.4f 0001000   0.0000 %8.4f %11.8f    1", catalogue,
                  kInclination, raan, anomaly, kMeanMotion);
    return {WithChecksum(line1), WithChecksum(line2)};
}

} // namespace

FlyingSky::FlyingSky(const Site& site, double sky_speed)
    : site_(site), site_vector_(SiteToEarthFixed(site)), sky_speed_(sky_speed), start_unix_(WallNow())
{
}

FlyingSky FlyingSky::FromFile(const std::filesystem::path& file, const Site& site, long catalogue, double sky_speed)
{
    FlyingSky sky(site, sky_speed);
    const ElementsResult read = ReadElementsFile(QString::fromStdString(file.string()), catalogue);
    if (!read.elements) {
        sky.error_ = read.error.toStdString();
        return sky;
    }
    Sgp4::Made made = Sgp4::FromElements(*read.elements);
    if (!made.model)
        sky.error_ = file.string() + ": " + made.error.toStdString();
    sky.model_ = made.model;
    sky.name_ = read.elements->name.toStdString();
    return sky;
}

// pass_in is in wall seconds, the search in sky time: 60 seconds at ten times the speed aim at 600
// sky seconds after the start. The file is written only once an orbit fits.
FlyingSky FlyingSky::Launch(double pass_in, const std::filesystem::path& file, const Site& site, long catalogue,
                            double sky_speed)
{
    FlyingSky sky(site, sky_speed);
    const double aos = sky.SkyTime(pass_in);
    double tca = aos + kHalfPass;
    // The orbit is aimed by two-body sums; SGP4 puts the pass a little elsewhere, so aim again.
    for (int attempt = 0; attempt < 12; ++attempt) {
        const auto [line1, line2] = Lines(catalogue, sky.start_unix_, site, tca);
        const ElementsResult read = ParseElements(line1, line2, QStringLiteral("TAVRIK-1"));
        if (!read.elements) {
            sky.error_ = "the made-up elements were refused: " + read.error.toStdString();
            return sky;
        }
        const Sgp4 model = *Sgp4::FromElements(*read.elements).model;
        const PassSearch search = FindPasses(model, site, sky.start_unix_, aos + 3 * 3600, 0);
        if (search.passes.empty())
            break;
        // A first pass 40 seconds late gives 40, and tca moves 40 seconds earlier for the next
        // try. Half a sky second is near enough.
        const double off = search.passes.front().aosUnix - aos;
        if (std::fabs(off) < 0.5) {
            std::ofstream out(file, std::ios::trunc);
            out << "TAVRIK-1\n" << line1.toStdString() << '\n' << line2.toStdString() << '\n';
            if (!out.flush())
                sky.error_ = "cannot write " + file.string();
            sky.model_ = model;
            sky.name_ = "TAVRIK-1";
            return sky;
        }
        tca -= off;
    }
    sky.error_ = "no orbit with a pass at that time was found over this site";
    return sky;
}

// look holds angles only after LookAt() succeeded, so the order of the conditions matters. A
// failed computation counts as below the horizon.
bool FlyingSky::AboveHorizon(double wall_elapsed) const
{
    LookAngles look;
    return model_ && LookAt(*model_, site_vector_, SkyTime(wall_elapsed), look) && look.elevationDeg >= 0;
}

std::string FlyingSky::Summary() const
{
    if (!model_)
        return error_;
    // The two days and the times printed are the sky's; at 1000 times the speed they pass in under
    // three wall minutes.
    const PassSearch search = FindPasses(*model_, site_, start_unix_, start_unix_ + 2 * 86400, 0);
    std::string text = "flying " + (name_.empty() ? std::string("the satellite") : name_);
    if (sky_speed_ != 1)
        text += ", the sky " + QString::number(sky_speed_).toStdString() + " times as fast";
    if (search.passes.empty())
        return text + "; no pass in the next two days";
    const Pass& p = search.passes.front();
    return text + "; next pass AOS " + FormatUtcSeconds(p.aosUnix).toStdString() + ", LOS " +
           FormatUtcSeconds(p.losUnix).toStdString() + ", max " +
           QString::number(p.maxElevationDeg, 'f', 0).toStdString() + " degrees";
}

} // namespace phtsim::cli
