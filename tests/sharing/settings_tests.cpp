#include "sharing_fixture.h"
#include "sharing_settings.h"

#include "profile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using nobrel::sharing::MaidenheadLocator;
using nobrel::sharing::SharingProblem;
using nobrel::sharing::SharingSettings;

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

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The station's settings file, or the file of that application name beside it.
struct Store {
    explicit Store(const char* app = "Nobrel")
    {
        store.SetApplicationName(app);
        store.SetRegistryKey("TAVRIK-1");
    }
    SharingSettings Read()
    {
        SharingSettings s;
        s.Load(store);
        return s;
    }
    CProfileStore store;
};

} // namespace

TEST(SharingSettings, WrittenAndReadBackThroughTheStationsSettingsFile)
{
    QFile::remove(StationSettingsFile());
    SharingSettings written = nobrel::test::LocalSettings(QUrl("https://db.example.org/api/telemetry/"));
    written.place = {}; // the station's, kept in [Station]
    Store store;
    written.Save(store.store);
    store.store.Flush();

    EXPECT_EQ(ReadFile(StationSettingsFile()), "[Sharing]\nEnabled=1\nUrl=https://db.example.org/api/telemetry/\n");
    EXPECT_EQ(Store().Read(), written);

    written.url.clear();
    written.enabled = false;
    written.Save(store.store);
    store.store.Flush();
    EXPECT_FALSE(ReadFile(StationSettingsFile()).contains("Altitude"));
    EXPECT_TRUE(ReadFile(StationSettingsFile()).contains("Enabled=0\n"));
    EXPECT_EQ(Store().Read(), written);
}

TEST(SharingSettings, NothingStoredMeansOffWithNoServer)
{
    WriteFile(StationSettingsFile(), "[User]\nCallSign=DL1ABC\n");
    EXPECT_EQ(Store().Read(), SharingSettings());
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
        {"Enabled=true", with([](SharingSettings& s) { s.enabled = true; })},
        {"Enabled= Yes ", with([](SharingSettings& s) { s.enabled = true; })},
        {"Enabled=ON", with([](SharingSettings& s) { s.enabled = true; })},
        {"Enabled=off", {}},
        {"Enabled=False", {}},
        {"Enabled=0", {}},
        {"Enabled=2", with([](SharingSettings& s) { s.unreadEnabled = "2"; })},
        {"Enabled=enabled", with([](SharingSettings& s) { s.unreadEnabled = "enabled"; })},
        {"Enabled=1,2", with([](SharingSettings& s) { s.unreadEnabled = "1, 2"; })},
        {"Url=  http://h/x  ", with([](SharingSettings& s) { s.url = "http://h/x"; })},
        {"NoradId=25544\nLatitude=52", {}}, // the station's, read with [Station]
    };
    int n = 0;
    for (const HandEdit& c : cases) {
        const QByteArray app = "edit" + QByteArray::number(n++);
        WriteFile(QFileInfo(StationSettingsFile()).path() + "/" + app + ".conf",
                  QByteArray("[Sharing]\n") + c.text + "\n");
        EXPECT_EQ(Store(app.constData()).Read(), c.expected) << c.text;
    }
}

TEST(SharingSettings, SharingNeedsServerSatellitePositionAndCallsign)
{
    const SharingSettings complete = nobrel::test::LocalSettings(QUrl("http://127.0.0.1:8080/api/telemetry/"));
    EXPECT_EQ(SharingProblem(complete, "DL1ABC"), QString());
    SharingSettings off = complete;
    off.enabled = false;
    EXPECT_EQ(SharingProblem(off, "DL1ABC"), QString()) << "Enabled is the caller's";
    // Characters as a server counts them, after trimming.
    EXPECT_EQ(SharingProblem(complete, "  " + QString(45, 'A') + "\t"), QString());
    EXPECT_EQ(SharingProblem(complete, QStringLiteral("DL1\U0001F4E1") + QString(41, 'x')), QString());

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
        {[](SharingSettings& s) { s.place.noradId.reset(); }, "DL1ABC", "NORAD"},
        {[](SharingSettings& s) { s.place.longitude.reset(); }, "DL1ABC", "latitude and longitude"},
        {[](SharingSettings&) {}, "<Unknown>", "callsign"},
        {[](SharingSettings&) {}, "  ", "callsign"},
        {[](SharingSettings&) {}, QString(46, 'A'), "46 characters long; a telemetry server takes at most 45"},
        {[](SharingSettings&) {}, QStringLiteral("DL1\u00C4BC") + QString(40, 'x'), "46 characters"},
        {[](SharingSettings&) {}, QStringLiteral("DL1\U0001F4E1") + QString(42, 'x'), "46 characters"},
        {[](SharingSettings&) {}, QStringLiteral("DL1") + QChar(0) + "ABC", "NUL"},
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
