// What the station knows of the sky, built from the real settings file: a
// file read at once, a URL's cached set at once and then the fetched one,
// a fetch that fails keeping the set and said once, and why there is none.
#include "app.h"
#include "event_pump.h"
#include "http_test_server.h"
#include "message_boxes.h"
#include "settings_file.h"
#include "station_sky.h"

#include "clock.h"
#include "elements_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using nobrel::test::HttpAnswer;
using nobrel::test::HttpRequest;

namespace {

// Keeps the first 68 characters and appends the checksum digit as the 69th, so a caller writes a
// line without working out its last column. The sum covers exactly the text that is kept.
QByteArray Fixed(const QByteArray& line)
{
    const QByteArray text = line.left(68);
    return text + char('0' + nobrel::orbit::ElementsChecksum(text));
}

// A set of catalogue number 25544 with that epoch (day of 2026).
QByteArray Set(const char* name, const char* epochDay)
{
    // The epoch day has to be 12 characters, as in 360.50000000: 20 characters stand before it and
    // 36 after it, which makes the 68 that Fixed keeps. A shorter day would shift each later
    // column.
    return QByteArray(name) + "\n" +
           Fixed(QByteArray("1 25544U 98067A   26") + epochDay + "  .00016717  00000-0  30270-3 0  999") + "\n" +
           Fixed("2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 4765") + "\n";
}

// Days of the year count from 1, so day 360 begins here and the epoch 360.5 is noon of the same
// day, kDay360 + 43200.
constexpr double kDay360 = 1798243200; // 2026-12-26T00:00:00Z

// Each test starts with no cached elements, a set clock and a count of change notices. m_sky is
// built before SetUp runs but reads its elements only at Load, so a test writes its settings first
// and then loads.
class StationSkyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This removes the cache's whole directory, so a set left by another test can't be taken
        // for this one's. A test that wants a cache has to make the directory again.
        QDir(QFileInfo(nobrel::orbit::ElementsCachePath()).absolutePath()).removeRecursively();
        m_dir = QDir(qEnvironmentVariable("NOBREL_TEST_TMP")).filePath("sky");
        QDir().mkpath(m_dir);
        // The clock stands at day 361.0, half a day after the epoch 360.5, so that set counts as
        // fresh.
        nobrel::platform::SetTestClock(static_cast<std::time_t>(kDay360 + 86400), 0);
        m_sky.SetOnChanged([this] { ++m_nChanged; });
    }
    void TearDown() override { nobrel::platform::ResetClock(); }
    // The orbit text must be empty or end in a newline, because [Station] follows it directly. A
    // station text that is passed in replaces all the default lines, NoradId included.
    void Settings(const std::string& orbit, const std::string& station = "NoradId=25544\nLatitude=48.2\n"
                                                                         "Longitude=16.4\nAltitude=200\n")
    {
        nobrel::test::WriteSettings("[Orbit]\n" + orbit + "[Station]\n" + station);
    }
    // The file is closed when f goes out of scope, so its text is on disk before the caller uses
    // the path.
    QString File(const char* name, const QByteArray& text) const
    {
        const QString path = m_dir + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }

    QString m_dir;
    nobrel::test::MessageBoxes m_boxes;
    CStationSky m_sky{AfxGetApp()->GetProfileStore()};
    int m_nChanged = 0;
};

} // namespace

TEST_F(StationSkyTest, AFileIsReadAtOnceWithTheStationsPlace)
{
    const QString file =
        File("tavrik.tle", Set("OTHER", "359.50000000").replace("25544", "11111") + Set("TAVRIK-1", "360.50000000"));
    Settings("Elements=" + file.toStdString() + "\nMinElevation=5\n");
    m_sky.Load();
    ASSERT_TRUE(m_sky.Sky()) << m_sky.Why().toStdString();
    EXPECT_EQ(m_sky.Why(), "");
    EXPECT_EQ(m_sky.Sky()->elements.name, "TAVRIK-1") << "the set with NoradId";
    EXPECT_EQ(m_sky.Sky()->site.latitudeDeg, 48.2);
    EXPECT_EQ(m_sky.Sky()->site.longitudeDeg, 16.4);
    EXPECT_EQ(m_sky.Sky()->site.altitudeM, 200);
    EXPECT_EQ(m_sky.Sky()->minElevationDeg, 5);
    // No events are pumped here, so the one notice came from within Load.
    EXPECT_EQ(m_nChanged, 1);
    EXPECT_TRUE(m_sky.Warnings(kDay360 + 86400).isEmpty());
    EXPECT_EQ(m_sky.Warnings(kDay360 + 20 * 86400).size(), 1) << "older than 14 days";
    EXPECT_EQ(m_sky.Warnings(kDay360 - 2 * 86400).size(), 1) << "an epoch ahead";
    // The status line's field says the same.
    EXPECT_EQ(m_sky.AgeField(kDay360 + 86400), "");
    // From the epoch 360.5 to day 380.0 is 19.5 days, which the field shows as 20.
    EXPECT_EQ(m_sky.AgeField(kDay360 + 20 * 86400), "elements 20 days old");
    EXPECT_EQ(m_sky.AgeField(kDay360 - 2 * 86400), "elements' epoch 2.5 days ahead"); // the epoch is day 360.5

    struct Case {
        std::string orbit, station;
        const char* why;
    };
    // In order: no source at all, a place without its longitude, a catalogue number that is not in
    // the file, and a file that doesn't exist. Only the start of each reason is compared.
    const Case cases[] = {
        {"", "Latitude=1\nLongitude=2\n", "no elements: No elements source is set."},
        {"Elements=" + file.toStdString() + "\n", "NoradId=25544\nLatitude=1\n", "no place: "},
        {"Elements=" + file.toStdString() + "\n", "NoradId=7\nLatitude=1\nLongitude=2\n", "no elements: "},
        {"Elements=" + m_dir.toStdString() + "/none.tle\n", "Latitude=1\nLongitude=2\n", "no elements: "},
    };
    // The same m_sky held a good set until now, so the first row also shows that a failing Load
    // drops the set it had.
    for (const Case& c : cases) {
        Settings(c.orbit, c.station);
        m_sky.Load();
        EXPECT_FALSE(m_sky.Sky()) << c.orbit << c.station;
        EXPECT_TRUE(m_sky.Why().startsWith(c.why)) << m_sky.Why().toStdString();
        EXPECT_TRUE(m_sky.Warnings(kDay360).isEmpty());
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(StationSkyTest, AUrlGivesTheCacheAtOnceThenFetchesEveryRefreshHours)
{
    nobrel::test::HttpTestServer server;
    ASSERT_NE(server.Listen(), 0);
    int status = 200;
    // The responder runs on the server's thread and reads status by reference. The test changes
    // status only between requests.
    server.SetResponder([&status](const HttpRequest&, int) {
        HttpAnswer answer;
        answer.status = status;
        answer.body = status == 200 ? Set("FETCHED", "361.00000000") : QByteArray("<html>gone</html>");
        answer.contentType = "text/plain";
        return answer;
    });
    // The cache from an earlier run.
    const QString cache = nobrel::orbit::ElementsCachePath();
    QDir().mkpath(QFileInfo(cache).absolutePath());
    {
        // The inner scope closes the file, so the cache is complete before Load reads it.
        QFile f(cache);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Set("CACHED", "360.50000000"));
    }
    Settings("Elements=" + server.Url("/tavrik.txt").toString().toStdString() + "\nRefreshHours=6\n");
    m_sky.Load();
    ASSERT_TRUE(m_sky.Sky());
    EXPECT_EQ(m_sky.Sky()->elements.name, "CACHED");
    // The first change is the cached set, announced during Load, and the second is the fetched
    // one.
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return m_nChanged == 2; }, 15s)) << m_sky.Why().toStdString();
    EXPECT_EQ(m_sky.Sky()->elements.name, "FETCHED");
    EXPECT_EQ(server.Received(), 1);

    // Not again before RefreshHours; then a failure keeps the set and is told once.
    status = 404;
    // The fetch was made at kDay360 + 86400, so this is 21599 seconds later, one second short of
    // six hours. The pumping after Tick gives an unwanted request time to arrive.
    nobrel::platform::SetTestClock(static_cast<std::time_t>(kDay360 + 86400 + 6 * 3600 - 1), 0);
    m_sky.Tick();
    nobrel::test::PumpFor(200ms);
    EXPECT_EQ(server.Received(), 1);
    // Each round stands one second past a multiple of six hours. The server's count includes the
    // first fetch, so hours / 6 + 1 waits for 2 answers and then 3.
    for (int hours : {6, 12}) {
        nobrel::platform::SetTestClock(static_cast<std::time_t>(kDay360 + 86400 + hours * 3600 + 1), 0);
        m_sky.Tick();
        ASSERT_TRUE(server.WaitForAnswered(hours / 6 + 1, 10s));
        // In the second round the text from the first failure may still stand and end this wait at
        // once. The further 100 ms let the second failure be handled too.
        ASSERT_TRUE(nobrel::test::PumpUntil([&] { return m_sky.Why().startsWith("fetching the elements failed: "); }));
        nobrel::test::PumpFor(100ms);
        ASSERT_TRUE(m_sky.Sky());
        EXPECT_EQ(m_sky.Sky()->elements.name, "FETCHED");
    }
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Orbital Elements");
    EXPECT_EQ(QString::fromStdString(m_boxes.Shown()[0].text), m_sky.Why());
}
