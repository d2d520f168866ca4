#include "sharing_fixture.h"
#include "sharing_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using nobrel::sharing::MaidenheadLocator;
using nobrel::sharing::ReadSharingSettings;
using nobrel::sharing::SharingProblem;
using nobrel::sharing::SharingSettings;
using nobrel::sharing::WriteSharingSettings;

namespace {

QString StationSettingsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/TAVRIK-1/Nobrel.conf";
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

TEST(SharingSettings, WrittenAndReadBackThroughTheStationsSettingsFile)
{
    QFile::remove(StationSettingsFile());
    SharingSettings written = nobrel::test::LocalSettings(QUrl("https://db.example.org/api/telemetry/"));
    written.latitude = -33.8688;
    WriteSharingSettings(written);

    QFile file(StationSettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[Sharing]"));
    EXPECT_TRUE(text.contains("Latitude=-33.8688"));
    EXPECT_TRUE(text.contains("NoradId=99999"));
    EXPECT_TRUE(text.contains("Enabled=1"));
    EXPECT_EQ(ReadSharingSettings(), written);

    // An unset value leaves the file, so a hand edit never meets a stale one.
    written.altitude.reset();
    WriteSharingSettings(written);
    EXPECT_EQ(ReadSharingSettings(), written);
}

TEST(SharingSettings, NothingStoredMeansOffWithNoServer)
{
    WriteFile(StationSettingsFile(), "[User]\nCallSign=DL1ABC\n");
    EXPECT_EQ(ReadSharingSettings(), SharingSettings());
}

struct HandEdit {
    const char* text;
    SharingSettings expected;
};

TEST(SharingSettings, HandEditedGarbageReadsAsNotSet)
{
    const auto with = [](auto change) {
        SharingSettings s;
        change(s);
        return s;
    };
    const HandEdit cases[] = {
        {"Enabled=1", with([](SharingSettings& s) { s.enabled = true; })},
        {"Enabled=yes", {}},
        {"Enabled=2", {}},
        {"Url=  http://h/x  ", with([](SharingSettings& s) { s.url = "http://h/x"; })},
        {"NoradId=25544", with([](SharingSettings& s) { s.noradId = 25544; })},
        {"NoradId=0", {}},
        {"NoradId=-7", {}},
        {"NoradId=25544.5", {}},
        {"NoradId=1000000000", {}},
        {"NoradId=abc", {}},
        {"Latitude=-90\nLongitude=180", with([](SharingSettings& s) {
             s.latitude = -90;
             s.longitude = 180;
         })},
        {"Latitude=90.5\nLongitude=-180.01", {}},
        {"Latitude=52,5\nLongitude=13.4 E", {}},
        {"Latitude=nan\nLongitude=inf", {}},
        {"Latitude=\nAltitude=high", {}},
        {"Altitude=-1001", {}},
        {"Altitude=1200.5", with([](SharingSettings& s) { s.altitude = 1200.5; })},
    };
    const QString folder = nobrel::test::TestFolder();
    int n = 0;
    for (const HandEdit& c : cases) {
        const QString path = QStringLiteral("%1/edit%2.conf").arg(folder).arg(n++);
        WriteFile(path, QByteArray("[Sharing]\n") + c.text + "\n");
        QSettings store(path, QSettings::IniFormat);
        EXPECT_EQ(ReadSharingSettings(store), c.expected) << c.text;
    }
}

TEST(SharingSettings, SharingNeedsServerSatellitePositionAndCallsign)
{
    const SharingSettings complete = nobrel::test::LocalSettings(QUrl("http://127.0.0.1:8080/api/telemetry/"));
    EXPECT_EQ(SharingProblem(complete, "DL1ABC"), QString());
    SharingSettings off = complete;
    off.enabled = false;
    EXPECT_EQ(SharingProblem(off, "DL1ABC"), QString()) << "Enabled is the caller's";

    struct Case {
        std::function<void(SharingSettings&)> change;
        QString callsign;
        const char* problem;
    };
    const Case cases[] = {
        {[](SharingSettings& s) { s.url.clear(); }, "DL1ABC", "No server address"},
        {[](SharingSettings& s) { s.url = "ftp://host/x"; }, "DL1ABC", "no http:// or https://"},
        {[](SharingSettings& s) { s.url = "db.example.org/api"; }, "DL1ABC", "no http:// or https://"},
        {[](SharingSettings& s) { s.url = "https://user:secret@db.example.org/"; }, "DL1ABC", "password"},
        {[](SharingSettings& s) { s.noradId.reset(); }, "DL1ABC", "NORAD"},
        {[](SharingSettings& s) { s.longitude.reset(); }, "DL1ABC", "latitude and longitude"},
        {[](SharingSettings&) {}, "<Unknown>", "callsign"},
        {[](SharingSettings&) {}, "  ", "callsign"},
    };
    for (const Case& c : cases) {
        SharingSettings s = complete;
        c.change(s);
        EXPECT_TRUE(SharingProblem(s, c.callsign).contains(c.problem))
            << c.problem << ": " << SharingProblem(s, c.callsign).toStdString();
    }
}

TEST(SharingSettings, MaidenheadLocatorOfKnownPlaces)
{
    struct Case {
        double latitude;
        double longitude;
        const char* locator;
    };
    const Case cases[] = {
        {52.52, 13.405, "JO62qm"},      // Berlin
        {48.1466, 11.6083, "JN58td"},   // Munich
        {-33.8688, 151.2093, "QF56od"}, // Sydney
        {38.9072, -77.0369, "FM18lv"},  // Washington
        {0, 0, "JJ00aa"},
        {-90, -180, "AA00aa"},
        {90, 180, "RR99xx"},   // the edges stay inside the grid
        {123, -500, "AR09ax"}, // clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaidenheadLocator(c.latitude, c.longitude), c.locator) << c.latitude << ", " << c.longitude;
}
