// nobrel --passes and --ephemeris, run as a person runs them (no display):
// the tables the orbit library gives for the same elements, place and
// times, from the command line or from the settings (with the place still
// in [Sharing], as a file from before keeps it); the reasons and exit codes
// when something is missing or wrong.
#include "station_process.h"

#include "elements_source.h"
#include "orbit_csv.h"
#include "passes.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using e2e::StationHome;

// A line with its check digit.
QByteArray Fixed(const char* line)
{
    // The sum covers columns 1 to 68; the digit it gives becomes column 69, whatever the caller
    // had there.
    const QByteArray text = QByteArray(line).left(68);
    return text + char('0' + nobrel::orbit::ElementsChecksum(text));
}

// The epoch field 26360.5 is noon on day 360 of 2026, 26 December: the same instant as kFrom, so
// the tables start at the epoch of the elements.
const QByteArray kElements = "TAVRIK-1\n" +
                             Fixed("1 25544U 98067A   26360.50000000  .00016717  00000-0  30270-3 0  999") + "\n" +
                             Fixed("2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 4765") + "\n";
const char* const kFrom = "2026-12-26T12:00:00Z";
// Must stay the same instant as kFrom: the command gets the text, and the expected tables are
// worked out from this number.
constexpr double kFromUnix = 1798286400; // kFrom
const nobrel::orbit::Site kSite{48.2, 16.4, 200};

void Write(const std::string& path, const QByteArray& text)
{
    // Truncating matters because the tests write the settings file several times, and nothing of
    // the earlier text may stay. The file is closed when f goes out of scope, before a program is
    // started to read it.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Nobrel(const StationHome& home, const QStringList& args)
{
    // A new Program for each run, so output and exit code belong to this run alone; what carries
    // over between runs is the home with its settings file.
    Program nobrel;
    nobrel.StartNobrel(home, args);
    EXPECT_TRUE(nobrel.WaitForExit(60s));
    return {nobrel.ExitCode(), nobrel.Out(), nobrel.Err()};
}

nobrel::orbit::Sgp4 Model(const std::string& file)
{
    const nobrel::orbit::ElementsResult read = nobrel::orbit::ReadElementsFile(QString::fromStdString(file), 0);
    EXPECT_TRUE(read.elements) << read.error.toStdString();
    return *nobrel::orbit::Sgp4::FromElements(*read.elements).model;
}

class OrbitCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test, on a home of its own, so no test sees settings another one wrote.
        m_file = m_home.Path("tavrik.tle");
        Write(m_file, kElements);
    }
    std::string Expected(double days, double minElevation) const
    {
        // The table is worked out in the test's own process, so no pass times are stored here.
        // Days become seconds: 7 days end at kFromUnix + 604800.
        const auto search =
            nobrel::orbit::FindPasses(Model(m_file), kSite, kFromUnix, kFromUnix + days * 86400, minElevation);
        return nobrel::orbit::PassesCsv(search.passes).toStdString();
    }

    StationHome m_home;
    std::string m_file;
};

} // namespace

TEST_F(OrbitCommands, PassesAreTheLibrarysFromTheCommandLineOrTheSettings)
{
    const std::string expected = Expected(7, 10);
    // More than five newlines means the header and at least five passes, so the comparisons below
    // can't succeed on an empty table.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 5);
    // The header is spelled out because the command and Expected share PassesCsv: a changed column
    // would change both sides alike.
    ASSERT_EQ(expected.substr(0, expected.find('\n')),
              "aos_utc,tca_utc,los_utc,max_elevation_deg,aos_azimuth_deg,los_azimuth_deg,duration_s");
    const QString file = QString::fromStdString(m_file);
    // The options mix the two spellings, --days=7 and --min-elevation 10; the nobreld test has
    // them the other way round.
    Outcome run = Nobrel(m_home, {"--passes", "--elements", file, "--site", "48.2,16.4,200", "--from", kFrom,
                                  "--days=7", "--min-elevation", "10"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");

    // The settings: [Orbit] and the place as a file from before keeps it, in [Sharing].
    Write(m_home.SettingsPath(), QByteArray("[Orbit]\nElements=") + file.toUtf8() +
                                     "\nMinElevation=10\n[Sharing]\nNoradId=25544\nLatitude=48.2\n"
                                     "Longitude=16.4\nAltitude=200\n");
    // Elements, place and minimum elevation are left off the command line, so a table equal to the
    // first one shows that they came from the settings.
    run = Nobrel(m_home, {"--passes", "--from", kFrom, "--days", "7"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);

    // Two days from no minimum elevation by default; the place in [Station].
    Write(m_home.SettingsPath(), QByteArray("[Orbit]\nElements=") + file.toUtf8() +
                                     "\n[Station]\nNoradId=25544\nLatitude=48.2\nLongitude=16.4\nAltitude=200\n");
    // Neither --days nor MinElevation is given now, and the rewritten file has no [Sharing], so
    // this run rests on the defaults and on [Station].
    run = Nobrel(m_home, {"--passes", "--from", kFrom});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, Expected(2, 0));
}

// nobreld reads the same command line, and prints the same table.
TEST_F(OrbitCommands, TheUnattendedStationPrintsTheSamePasses)
{
    QProcess nobreld;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points nobreld at the test's home, so the settings of whoever runs the tests don't change
    // the result.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.Path("")));
    nobreld.setProcessEnvironment(env);
    nobreld.start(NOBRELD_EXE, {"--passes", "--elements", QString::fromStdString(m_file), "--site", "48.2,16.4,200",
                                "--from", kFrom, "--days", "7", "--min-elevation=10"});
    // An assertion that ends the test, because the exit code and output below mean nothing until
    // the process has finished.
    ASSERT_TRUE(nobreld.waitForFinished(60'000));
    EXPECT_EQ(nobreld.exitCode(), 0) << nobreld.readAllStandardError().toStdString();
    EXPECT_EQ(nobreld.readAllStandardOutput().toStdString(), Expected(7, 10));
}

TEST_F(OrbitCommands, TheEphemerisIsTheLibrarys)
{
    // The quarter second is the .250Z of the command line. Both 0.25 and the step 0.5 are exact in
    // binary, so the two sides step through the same times.
    const std::string expected =
        nobrel::orbit::EphemerisCsv(Model(m_file), kFromUnix + 0.25, 90, 0.5).csv.toStdString();
    // The header, then 90 minutes of 120 half-second steps, then one more row because both ends
    // are in the table: 1 + 10800 + 1 = 10802 lines.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 90 * 120 + 1);
    const Outcome run = Nobrel(m_home, {"--ephemeris", "--elements", QString::fromStdString(m_file), "--from",
                                        "2026-12-26T12:00:00.250Z", "--minutes", "90", "--step", "0.5"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

TEST_F(OrbitCommands, NoUsableElementsOrPlaceIsOneBadCommandLineTwo)
{
    const QString file = QString::fromStdString(m_file);
    QByteArray bad = kElements;
    bad[bad.indexOf('\n') + 69] = '0'; // line 1's check digit
    Write(m_home.Path("bad.tle"), bad);
    const QString badFile = QString::fromStdString(m_home.Path("bad.tle"));
    struct Case {
        QStringList args;
        QByteArray settings;
        int code;
        const char* err; // the start of standard error
    };
    // Code 1 is for a well-formed command that lacks usable elements or a place, 2 for a command
    // line that is wrong in itself. In the NoradId=7 row the file is good but holds object 25544;
    // 91 is beyond the highest latitude, 90; the last row lacks just --step.
    const Case cases[] = {
        {{"--passes"}, "", 1, "nobrel: no elements: No elements source is set.\n"},
        {{"--passes", "--elements", file}, "", 1, "nobrel: no place: --site is not given and [Station] Latitude"},
        {{"--passes", "--elements", badFile, "--site", "1,2"}, "", 1, "nobrel: no elements: "},
        {{"--passes", "--site", "1,2"},
         "[Orbit]\nElements=https://127.0.0.1:9/tle\n",
         1,
         "nobrel: no elements: No elements have been fetched yet.\n"},
        {{"--passes", "--elements", file},
         "[Station]\nNoradId=7\nLatitude=1\nLongitude=2\n",
         1,
         "nobrel: no elements: "},
        {{"--passes", "--days", "0"}, "", 2, "nobrel: --days"},
        {{"--passes", "--site", "91,0"}, "", 2, "nobrel: --site"},
        {{"--passes", "--from", "yesterday"}, "", 2, "nobrel: --from"},
        {{"--passes", "--bogus"}, "", 2, "nobrel: unknown option --bogus\nUsage: nobrel"},
        {{"--passes", "--minutes", "5"}, "", 2, "nobrel: --minutes goes with --ephemeris\n"},
        {{"--days", "3"}, "", 2, "nobrel: --days goes with --passes\n"},
        {{"--passes", "--ephemeris"}, "", 2, "nobrel: --passes and --ephemeris go alone\n"},
        {{"--passes", "--headless"}, "", 2, "nobrel: --passes goes alone: the station does not start\n"},
        {{"--ephemeris", "--elements", file, "--from", kFrom, "--minutes", "5"},
         "",
         2,
         "nobrel: --ephemeris needs --elements, --from, --minutes and --step\n"},
    };
    for (const Case& c : cases) {
        // Written for each row, even when empty, or a row would run with the settings of the one
        // before it.
        Write(m_home.SettingsPath(), c.settings);
        const Outcome run = Nobrel(m_home, c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(run.code, c.code) << what << ": " << run.err;
        // Compares as many characters as the row gives, so a row can leave out an ending that
        // varies, such as a file path. A shorter message simply compares unequal.
        EXPECT_EQ(run.err.substr(0, std::strlen(c.err)), c.err) << what;
        // Nothing may reach standard output on failure, where a script would take it for a table.
        EXPECT_EQ(run.out, "") << what;
    }
}
