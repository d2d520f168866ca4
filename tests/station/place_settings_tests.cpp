// The [Station] place and the [Orbit] settings in the real settings file,
// and the place's move from [Sharing], where files from before kept it.
#include "app.h"
#include "settings_file.h"
#include "station_settings.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

CProfileStore& Store()
{
    return AfxGetApp()->GetProfileStore();
}

// A hand edit read by a store of its own: a file rewritten within the same
// instant at the same size is not looked at again by a store that read it.
template <class Settings> Settings ReadEdit(const std::string& text)
{
    static int n = 0;
    const std::string app = "edit" + std::to_string(n++);
    const std::string path = nobrel::test::SettingsPath();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    QDir().mkpath(QString::fromStdString(folder));
    const std::string file = folder + app + ".conf";
    FILE* f = std::fopen(file.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    CProfileStore store;
    store.SetApplicationName(app.c_str());
    store.SetRegistryKey("TAVRIK-1");
    return Settings::Load(store);
}

CStationPlace Place(std::optional<qint64> id, std::optional<double> lat, std::optional<double> lon,
                    std::optional<double> alt)
{
    return {id, lat, lon, alt};
}

} // namespace

TEST(StationPlace, HandEditsReadAsSetOrNotSet)
{
    struct Case {
        const char* text;
        CStationPlace expected;
    };
    const Case cases[] = {
        {"", {}},
        {"[Station]\nNoradId=25544\nLatitude=-90\nLongitude=180\nAltitude=1200.5\n", Place(25544, -90, 180, 1200.5)},
        {"[Station]\nNoradId=0\nLatitude=90.5\nLongitude=-180.01\nAltitude=-1001\n", {}},
        {"[Station]\nNoradId=1000000000\nLatitude=52,5\nLongitude=13.4 E\nAltitude=high\n", {}},
        {"[Station]\nNoradId=25544.5\nLatitude=nan\nLongitude=inf\n", {}},
        {"[Station]\nNoradId= 7 \n", Place(7, {}, {}, {})},
        // A file from before: the place in [Sharing] while [Station] holds none.
        {"[Sharing]\nNoradId=99999\nLatitude=52.52\nLongitude=13.405\nAltitude=34\n", Place(99999, 52.52, 13.405, 34)},
        {"[Sharing]\nNoradId=99999\nLatitude=52.52\n[Station]\nMetricsFile=/tmp/m.prom\n", Place(99999, 52.52, {}, {})},
        // Any of the four in [Station] makes it the place: [Sharing]'s are not mixed in.
        {"[Sharing]\nNoradId=99999\nLatitude=52.52\n[Station]\nLongitude=10\n", Place({}, {}, 10, {})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadEdit<CStationSettings>(c.text).m_place, c.expected) << c.text;
    }
}

TEST(StationPlace, SavingMovesThePlaceOutOfSharing)
{
    nobrel::test::WriteSettings("[Sharing]\nEnabled=1\nNoradId=99999\nLatitude=52.52\nLongitude=13.405\nAltitude=34\n"
                                "[Station]\nMetricsFile=/tmp/m.prom\n");
    CStationSettings settings = CStationSettings::Load(Store());
    settings.SavePlace(Store());
    Store().Flush();
    using Section = std::map<std::string, std::string>;
    EXPECT_EQ(nobrel::test::SettingsSection("Sharing"), (Section{{"Enabled", "1"}}));
    EXPECT_EQ(nobrel::test::SettingsSection("Station"), (Section{{"Altitude", "34"},
                                                                 {"Latitude", "52.52"},
                                                                 {"Longitude", "13.405"},
                                                                 {"MetricsFile", "/tmp/m.prom"},
                                                                 {"NoradId", "99999"}}));
    EXPECT_EQ(CStationSettings::Load(Store()).m_place, settings.m_place);

    // An unset value leaves the file.
    settings.m_place.m_dAltitude.reset();
    settings.SavePlace(Store());
    Store().Flush();
    EXPECT_EQ(nobrel::test::SettingsSection("Station").count("Altitude"), 0u);
    EXPECT_EQ(CStationSettings::Load(Store()).m_place, settings.m_place);
}

TEST(OrbitSettings, DefaultsHandEditsAndARoundTrip)
{
    struct Case {
        const char* text;
        COrbitSettings expected;
    };
    const Case cases[] = {
        {"", {}},
        {"[Orbit]\nElements= /srv/tavrik.tle \nRefreshHours=0\nMinElevation=10.5\n", {"/srv/tavrik.tle", 0, 10.5}},
        {"[Orbit]\nElements=https://example.org/t.txt\nRefreshHours=6\n", {"https://example.org/t.txt", 6, 0}},
        {"[Orbit]\nRefreshHours=-1\nMinElevation=90\n", {}},
        {"[Orbit]\nRefreshHours=often\nMinElevation=-5\n", {}},
        {"[Orbit]\nRefreshHours=9000000\nMinElevation=nan\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadEdit<COrbitSettings>(c.text), c.expected) << c.text;
    }
    const COrbitSettings written{"/srv/other.tle", 12, 5};
    written.Save(Store());
    Store().Flush();
    EXPECT_EQ(nobrel::test::SettingsSection("Orbit"),
              (std::map<std::string, std::string>{
                  {"Elements", "/srv/other.tle"}, {"MinElevation", "5"}, {"RefreshHours", "12"}}));
    EXPECT_EQ(COrbitSettings::Load(Store()), written);
}
