// The unattended station under phtsim's flying satellite: with [Orbit]
// elements and the [Station] place, it says when the next pass comes, calls
// the silence before it normal, and leaves a passes.csv line for the pass
// that matches what it heard (phtsim is silent outside the pass); the
// metrics file gives the pass figures, as promtool takes them.
#include "station_process.h"

#include "elements_source.h"
#include "orbit_csv.h"
#include "passes.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <regex>

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using e2e::StationHome;
using nobrel::orbit::Pass;
using nobrel::orbit::Site;

const Site kLaunchSite{47.0, 8.0, 400};

// The point under the satellite at t, on a sphere (degrees).
std::pair<double, double> Below(const nobrel::orbit::Sgp4& model, double t)
{
    nobrel::orbit::State state;
    model.PropagateAt(t, state);
    const double* r = state.r;
    // The height over the equator's plane against the distance from the axis gives the latitude,
    // from -90 to 90 degrees.
    const double lat = std::atan2(r[2], std::hypot(r[0], r[1]));
    // The state's axes don't turn with the Earth, so the Earth's rotation at t is taken off to get
    // a longitude on the ground.
    const double lon = std::atan2(r[1], r[0]) - nobrel::orbit::GreenwichSiderealTime(t);
    // Both angles are in radians, latitude first, as ShortPassSite and Toward use them; remainder
    // brings the longitude back to between -pi and pi.
    return {lat, std::remainder(lon, 2 * M_PI)};
}

// The place distanceKm from (lat, lon) along bearing (radians), on a sphere.
Site Toward(std::pair<double, double> from, double bearing, double distanceKm)
{
    // Distance over the Earth's mean radius is the angle seen from its centre: 4000 km is about
    // 0.63 radians, or 36 degrees.
    const double d = distanceKm / 6371.0, lat1 = from.first;
    const double lat = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(bearing));
    const double lon = from.second + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(lat1),
                                                std::cos(d) - std::sin(lat1) * std::sin(lat));
    // Degrees here, since Site takes degrees. The altitude is fixed at 400 m, the same figure the
    // test gives phtsim and the settings.
    return {lat * 180 / M_PI, std::remainder(lon, 2 * M_PI) * 180 / M_PI, 400};
}

// A place beside the ground track whose pass is short (about 35 s) and is
// at its middle about 65 s from now: late enough to see the quiet before it.
std::optional<std::pair<Site, Pass>> ShortPassSite(const nobrel::orbit::Sgp4& model, double now)
{
    // The point one second later gives the direction of flight. Adding a quarter turn to that
    // bearing puts the place to the right of the track: for a satellite going due north, due east
    // of it.
    const double middle = now + 65;
    const auto below = Below(model, middle), ahead = Below(model, middle + 1);
    const double bearing =
        std::atan2(std::sin(ahead.second - below.second) * std::cos(ahead.first),
                   std::cos(below.first) * std::sin(ahead.first) -
                       std::sin(below.first) * std::cos(ahead.first) * std::cos(ahead.second - below.second)) +
        M_PI / 2;
    // Halves the range between a place too near and one too far. The first try is 2000 km: a pass
    // over 35 s moves the near end there and the next try is 3000 km, while a shorter one moves
    // the far end and the next is 1000 km.
    double nearKm = 0, farKm = 4000; // a long pass there, none here
    for (int i = 0; i < 60; ++i) {
        const double km = (nearKm + farKm) / 2;
        const Site site = Toward(below, bearing, km);
        const auto passes = nobrel::orbit::FindPasses(model, site, now, now + 240, 0).passes;
        // No pass counts as 0 s, which the search takes as too far from the track.
        const double duration = passes.empty() ? 0 : passes.front().DurationSeconds();
        // Any length between 30 and 40 s will do, so the search ends long before its 60 tries in
        // the usual case.
        if (duration > 30 && duration < 40)
            return std::pair(site, passes.front());
        (duration > 35 ? nearKm : farKm) = km;
    }
    return std::nullopt;
}

std::string LastLine(const std::string& text)
{
    // Text after the last newline is a line still being written and is left out: "a\nb\nc" gives
    // "b".
    const std::size_t end = text.find_last_of('\n');
    if (end == std::string::npos)
        return {};
    const std::size_t start = text.find_last_of('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

long Field(const std::string& line, const std::string& pattern)
{
    std::smatch m;
    // The pattern needs one group of digits. Without a match the result is -1, which fails the
    // lower limits in the test and so prints the line instead of throwing.
    return std::regex_search(line, m, std::regex(pattern)) ? std::stol(m[1]) : -1;
}

std::string Utc(double t)
{
    return nobrel::orbit::FormatUtcSeconds(t).toStdString();
}

} // namespace

TEST(FlyingSatellite, TheUnattendedStationRecordsThePassItHeard)
{
    StationHome home;
    const std::string elements = home.Path("tavrik.tle");
    {
        // The block ends this phtsim before the second one starts; what is kept of it is the
        // elements file.
        Program maker; // phtsim makes up the elements of a low orbit
        maker.StartPhtsim(
            {"--pass-in", "300", "--write-elements", QString::fromStdString(elements), "--site", "47,8,400"});
        // Two element lines of 69 characters with their newlines make 140, so a missing or barely
        // begun file doesn't end the wait.
        ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ReadText(elements).size() > 140; })) << maker.Err();
        maker.Signal(SIGTERM);
        ASSERT_TRUE(maker.WaitForExit());
    }
    // 99999 is also the NoradId in the settings below; the two have to agree with the elements
    // phtsim writes.
    const auto read = nobrel::orbit::ReadElementsFile(QString::fromStdString(elements), 99999);
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    const nobrel::orbit::Sgp4 model = *nobrel::orbit::Sgp4::FromElements(*read.elements).model;
    // The clock starts here: the pass begins some 45 to 50 s later, and both programs have to be
    // up with time left to show the quiet.
    const auto found = ShortPassSite(model, static_cast<double>(std::time(nullptr)));
    ASSERT_TRUE(found) << "no place with a short pass soon";
    const auto [site, pass] = *found;
    // Six decimals of a degree, about 0.1 m on the ground. The settings get the same digits
    // through to_string, so phtsim and the station reckon from one place.
    const std::string place = std::to_string(site.latitudeDeg) + "," + std::to_string(site.longitudeDeg) + ",400";

    const std::string link = home.Path("pht");
    Program pht;
    pht.StartPhtsim({"--orbit", QString::fromStdString(elements), "--site", QString::fromStdString(place), "--link",
                     QString::fromStdString(link)});
    // The settings name this link as the station's port, so it has to exist before the station
    // starts.
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link); })) << pht.Err();
    const std::string metrics = home.Path("nobrel.prom");
    home.WriteSettings(
        link, "N0CALL",
        "[Orbit]\nElements=" + elements + "\n[Station]\nNoradId=99999\nLatitude=" + std::to_string(site.latitudeDeg) +
            "\nLongitude=" + std::to_string(site.longitudeDeg) + "\nAltitude=400\nMetricsFile=" + metrics + "\n");
    Program station;
    const std::string log = home.Path("tavrik/pass.tlm");
    // The log's directory is made beforehand; passes.csv is expected beside the log.
    QDir().mkpath(QString::fromStdString(home.Path("tavrik")));
    station.StartNobrel(home, {"--headless", "--log", QString::fromStdString(log), "--status-interval", "1"});

    // Skips 11 characters, the date and its separator, because the status line gives the time of
    // day alone.
    const std::string next = "next pass " + Utc(pass.aosUnix).substr(11);
    ASSERT_TRUE(station.WaitForOut([&](const std::string& out) { return out.find(next) != std::string::npos; }))
        << station.Out() << station.Err();
    // The closing newline makes the whole number match, not just its first digits.
    const std::string nextAos = "nobrel_next_aos_seconds " + std::to_string(std::llround(pass.aosUnix)) + "\n";
    EXPECT_TRUE(e2e::WaitFor([&] { return e2e::ReadText(metrics).find(nextAos) != std::string::npos; }, 20s))
        << e2e::ReadText(metrics);
    // The pass is still ahead, so the figure has to be 0 here; it is looked at again after the
    // pass.
    EXPECT_NE(e2e::ReadText(metrics).find("nobrel_in_pass 0\n"), std::string::npos);
    EXPECT_EQ(e2e::Promtool(metrics), "");
    EXPECT_TRUE(station.WaitForOut(
        [](const std::string& out) {
            return out.find(", quiet: below the horizon, next pass in 0:") != std::string::npos;
        },
        40s))
        << station.Out();
    // Has to be seen before the wait for passes.csv, so a record can't come from a station that
    // never reported the pass.
    ASSERT_TRUE(station.WaitForOut(
        [](const std::string& out) { return out.find(", in pass, LOS ") != std::string::npos; }, 40s));

    const std::string passes = home.Path("tavrik/passes.csv");
    // The line is written when the pass is over: 90 s leaves room for a pass of at most 40 s. The
    // station is stopped after that, so the record doesn't come from shutting down.
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(passes); }, 90s)) << station.Err();
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    EXPECT_EQ(station.ExitCode(), 0) << station.Err();

    // Everything the station heard came in the pass: the record holds all of it.
    const std::string status = LastLine(station.Out());
    const long frames = Field(status, R"(^nobrel: (\d+) frames)");
    const long uptime = Field(status, R"(, (\d+) uptime frames)");
    // Lower limits well under what the pass brings, so the equal counts checked below can't be two
    // zeros.
    EXPECT_GT(frames, 20) << status;
    EXPECT_GT(uptime, 10) << status;
    const std::string text = e2e::ReadText(passes);
    std::smatch m;
    // regex_match takes the whole file, so a second pass line would fail as well as a wrong
    // header. The fixed zeros stand for short and unknown frames, image blocks and partial: a pass
    // heard whole and without damage.
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("aos_utc,tca_utc,los_utc,max_elevation_deg,frames_decoded,uptime_frames,"
                                            "short_frames,unknown_frames,first_frame_utc,last_frame_utc,"
                                            "image_blocks,partial\n([^,]+),([^,]+),([^,]+),([^,]+),(\\d+),(\\d+),"
                                            "0,0,([^,]+),([^,]+),0,0\n")))
        << text;
    // Equal to the second, because the test and the station work from the same elements and place.
    EXPECT_EQ(m[1], Utc(pass.aosUnix));
    EXPECT_EQ(m[2], Utc(pass.tcaUnix));
    EXPECT_EQ(m[3], Utc(pass.losUnix));
    EXPECT_EQ(std::stol(m[5]), frames);
    EXPECT_EQ(std::stol(m[6]), uptime);
    // The first and last frame within the pass, by the second.
    EXPECT_GE(m[7].str(), Utc(pass.aosUnix - 1));
    // Text comparison gives time order because the stamps have fixed widths and run from year to
    // second. The second on either side allows for rounding and for the time a frame takes to
    // arrive.
    EXPECT_LE(m[8].str(), Utc(pass.losUnix + 1));
    EXPECT_LE(m[7].str(), m[8].str());
    const std::vector<std::string> lines = e2e::DataLines(e2e::ReadText(log));
    EXPECT_GT(lines.size(), 5u);
    // A frame need not leave a line in the log, so the frame count is an upper limit and not an
    // equal.
    EXPECT_LE(static_cast<long>(lines.size()), frames);

    // The file outlives the station, so this reads the last figures it wrote: out of the pass
    // again, with the age of the elements given.
    const std::string figures = e2e::ReadText(metrics);
    EXPECT_NE(figures.find("nobrel_in_pass 0\n"), std::string::npos) << figures;
    EXPECT_NE(figures.find("nobrel_elements_age_seconds "), std::string::npos) << figures;
    EXPECT_EQ(e2e::Promtool(metrics), "");
}
