// nobrel --headless against phtsim, as a service manager runs it: no display
// at all (so the program runs only because it chose the offscreen platform
// itself), boxes on standard error, status lines on standard output, and a
// clean end on SIGTERM or SIGINT. Also the windowed program's clean end.
#include "station_process.h"

#include "phtsim/frames.h"
#include "phtsim/terminal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

using namespace e2e;

namespace {

const std::regex
    kStatusLine(R"(nobrel: (\d+) frames, last update (none|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ), (\d+) log lines)");
// What the status line adds about the line itself.
const std::regex kLinkFields(R"(, line (\S+) (open|waiting for the device since \d\d:\d\d:\d\d UTC|busy|no )"
                             R"(permission), (\d+) uptime frames, (\d+) stray bytes, (\d+) oversized, (\d+) short, )"
                             R"((\d+) of unknown kind, (\d+) suspect values\n)");

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

struct Status {
    int frames = -1;
    std::string lastUpdate;
    int logLines = -1;
};

// The last status line printed, if any.
Status LastStatus(const std::string& out)
{
    Status status;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), kStatusLine); it != std::sregex_iterator(); ++it)
        status = Status{std::stoi((*it)[1]), (*it)[2], std::stoi((*it)[3])};
    return status;
}

// A zone far from UTC and without daylight saving time: local 05:30 ahead.
constexpr const char* kZone = "TZ=XST-5:30";
constexpr int kZoneSeconds = 5 * 3600 + 30 * 60;

// With no offset stored the log takes this computer's: 05:30 ahead, rounded, is -6.
constexpr int kZoneOffset = -6;

// "2026-12-21T21:44:05Z" from a log line's clock columns, which hold the
// local time of kZone with kZoneOffset added to its hour.
std::string LineTimeUtc(const std::string& line)
{
    std::tm t{};
    if (std::sscanf(line.c_str(), "%d, %d, %d, %d, %d, %d", &t.tm_mon, &t.tm_mday, &t.tm_year, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6)
        return {};
    t.tm_mon -= 1;
    t.tm_year -= 1900;
    const std::time_t utc = timegm(&t) - kZoneOffset * 3600 - kZoneSeconds;
    std::tm u{};
    gmtime_r(&utc, &u);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &u);
    return text;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class Headless : public ::testing::Test {
protected:
    std::string Log() const { return ReadText(m_home.Path("pass.tlm")); }
    std::size_t LogLines() const { return DataLines(Log()).size(); }
    // Starts the station on phtsim's port and waits until it holds the port.
    void StartOnPht(const QStringList& extra = {})
    {
        m_nobrel.StartNobrel(m_home, QStringList{"--headless"} + extra, {kZone});
        ASSERT_TRUE(m_nobrel.WaitForOpen(m_pht.SlavePath())) << m_nobrel.Err();
    }
    // One frame, then waits until the log holds one more line.
    void SendAndLog(const phtsim::Bytes& frame)
    {
        const std::size_t before = LogLines();
        m_pht.Send(frame);
        ASSERT_TRUE(WaitFor([&] { return LogLines() > before; })) << Log();
    }

    StationHome m_home;
    phtsim::Terminal m_pht;
    Program m_nobrel;
};

TEST_F(Headless, LogsWhatComesTellsItsBoxesAndReportsItsCounts)
{
    m_home.WriteSettings(m_pht.SlavePath(), /*callsign*/ "");
    StartOnPht({"--log=" + QString::fromStdString(m_home.Path("pass.tlm")), "--status-interval=1"});
    SendAndLog(phtsim::MainVoltageFrame(7421));
    SendAndLog(phtsim::MainCurrentFrame(312));
    m_pht.Send(phtsim::UptimeFrame(std::string("012:04:33:51")));
    SendAndLog(phtsim::ImagesAvailableFrame(3));
    // A periodic line sees all three frames and lines.
    ASSERT_TRUE(m_nobrel.WaitForOut([](const std::string& out) { return LastStatus(out).logLines == 3; }))
        << m_nobrel.Out();
    EXPECT_EQ(LastStatus(m_nobrel.Out()).frames, 3);

    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    // The reminder a person would have clicked away, with its caption.
    EXPECT_NE(m_nobrel.Err().find("Please Enter User Data: Please take a moment to fill in your Callsign and UTC "
                                  "Offset.\nChoose Edit | User Profile.\n"),
              std::string::npos)
        << m_nobrel.Err();
    const std::vector<std::string> lines = DataLines(Log());
    ASSERT_EQ(lines.size(), 3u) << Log();
    EXPECT_EQ(Values(lines[2]), "7421, 312, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, "
                                "0, 0, 012, 04, 33, 51, <Unknown>");
    // The last status line, printed as the signal came, tells the final counts.
    const Status last = LastStatus(m_nobrel.Out());
    EXPECT_EQ(last.frames, 3);
    EXPECT_EQ(last.logLines, 3);
    EXPECT_EQ(last.lastUpdate, LineTimeUtc(lines[2]));
    // Only the station's own words: no warning of the offscreen platform.
    EXPECT_EQ(m_nobrel.Err().find("This plugin does not support"), std::string::npos) << m_nobrel.Err();
    EXPECT_EQ(m_nobrel.Out().back(), '\n');
}

class HeadlessSignal : public Headless, public ::testing::WithParamInterface<int> {};

TEST_P(HeadlessSignal, EndsCleanlyWithWholeLinesAndUntouchedSettings)
{
    m_home.WriteSettings(m_pht.SlavePath());
    // Settings from long ago: a rewrite, even of the same text, would show in the time.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(m_home.SettingsPath(), past);
    const std::string settings = ReadText(m_home.SettingsPath());
    StartOnPht({"--log", QString::fromStdString(m_home.Path("pass.tlm"))});
    SendAndLog(phtsim::MainVoltageFrame(7000));
    // Frames keep coming while the signal arrives.
    for (int i = 0; i < 50; ++i)
        m_pht.Send(phtsim::MainVoltageFrame(7001 + i));
    std::this_thread::sleep_for(300ms);

    m_nobrel.Signal(GetParam());
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    const std::string log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    for (const std::string& line : DataLines(log))
        EXPECT_TRUE(line.ends_with(", N0CALL")) << line;
    EXPECT_EQ(ReadText(m_home.SettingsPath()), settings);
    EXPECT_EQ(std::filesystem::last_write_time(m_home.SettingsPath()), past);
    EXPECT_EQ(LastStatus(m_nobrel.Out()).logLines, static_cast<int>(DataLines(log).size()));
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& test) { return test.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST_F(Headless, WithoutLogOptionLogsToDefaultTlmInItsWorkingFolder)
{
    m_home.WriteSettings(m_pht.SlavePath());
    StartOnPht();
    m_pht.Send(phtsim::MainVoltageFrame(7333));
    ASSERT_TRUE(WaitFor([&] { return !DataLines(ReadText(m_home.Path("Default.tlm"))).empty(); })) << m_nobrel.Err();
    EXPECT_EQ(Values(DataLines(ReadText(m_home.Path("Default.tlm")))[0]).rfind("7333, ", 0), 0u);
}

TEST_F(Headless, FirstRunSavesTheDefaultSettingsAsItEnds)
{
    m_nobrel.StartNobrel(m_home, {"--headless", "--status-interval", "1"});
    // Running, with no dialog waiting for anyone: the status line comes.
    ASSERT_TRUE(m_nobrel.WaitForOut([](const std::string& out) { return LastStatus(out).frames == 0; }))
        << m_nobrel.Err();
    EXPECT_NE(m_nobrel.Err().find("No Registry Data: The registry does not contain serial port configuration "
                                  "data.\nDefault data will be added to the registry.\n"),
              std::string::npos)
        << m_nobrel.Err();
    EXPECT_FALSE(std::filesystem::exists(m_home.SettingsPath()));
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    EXPECT_NE(ReadText(m_home.SettingsPath()).find("Port=COM1"), std::string::npos);
}

// The unattended station is nobreld, which loads no window platform at all:
// with no display, and a platform named that no machine has, it runs.
TEST_F(Headless, RunsWithNoDisplayAndNoWindowPlatform)
{
    m_home.WriteSettings(m_pht.SlavePath());
    m_nobrel.StartNobrel(m_home, {"--headless", "--status-interval", "1"}, {"QT_QPA_PLATFORM=nobrel-no-such-platform"});
    ASSERT_TRUE(m_nobrel.WaitForOut([](const std::string& out) { return LastStatus(out).frames >= 0; }))
        << m_nobrel.Err();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    EXPECT_EQ(m_nobrel.Err().find("nobrel-no-such-platform"), std::string::npos) << m_nobrel.Err();
}

TEST_F(Headless, WithoutADisplayTheWindowedStationSaysHowToRunInOneSentence)
{
    m_home.WriteSettings(m_pht.SlavePath());
    const std::string before = ReadText(m_home.SettingsPath());
    m_nobrel.StartNobrel(m_home, {});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 1);
    EXPECT_EQ(m_nobrel.Err(), "nobrel: there is no display for the window (DISPLAY is not set): run it in a desktop "
                              "session or under Xvfb (xvfb-run -a nobrel), or run the station without a window: "
                              "nobrel --headless\n");
    EXPECT_EQ(ReadText(m_home.SettingsPath()), before);
    EXPECT_FALSE(std::filesystem::exists(m_home.Path("Default.tlm")));
}

TEST_F(Headless, AMistakenCommandLineEndsItBeforeAnythingOpensWithTheUsage)
{
    const std::string fifo = m_home.Path("fifo.tlm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string log = m_home.Path("pass.tlm");
    WriteText(log, " 12, 22, 2026, 3, 14, 5\n");
    const struct {
        QStringList args;
        std::string said;
    } cases[] = {
        {{"--status-interval", "0"}, "--status-interval takes"},
        {{"--status-interval", "86401"}, "--status-interval takes"},
        {{"--status-interval=1x"}, "--status-interval takes"},
        {{"--status-interval"}, "--status-interval needs a value"},
        {{"--capture"}, "--capture needs a value"},
        {{"--log", "--headless"}, "--log needs a value"},
        {{"--log="}, "--log needs a value"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--logfile=x.tlm"}, "unknown option --logfile"},
        {{"one.nob", "two.nob"}, "unexpected argument two.nob"},
        // A FIFO with no reader would hold the station in open().
        {{"--log", QString::fromStdString(fifo)}, "--log " + fifo + ": not a regular file"},
        {{"--capture=" + QString::fromStdString(fifo)}, "--capture " + fifo + ": not a regular file"},
        {{"--log", QString::fromStdString(log), "--capture", QString::fromStdString(log)},
         "--capture " + log + " is the telemetry log"},
    };
    for (const auto& c : cases) {
        Program nobrel;
        nobrel.StartNobrel(m_home, QStringList{"--headless"} + c.args);
        ASSERT_TRUE(nobrel.WaitForExit()) << c.said;
        EXPECT_EQ(nobrel.ExitCode(), 2) << c.said;
        EXPECT_NE(("\n" + nobrel.Err()).find("\nnobrel: " + c.said), std::string::npos) << nobrel.Err();
        EXPECT_NE(nobrel.Err().find("\nUsage: nobrel [--log FILE]"), std::string::npos) << nobrel.Err();
    }
    EXPECT_FALSE(std::filesystem::exists(m_home.SettingsPath()));
    EXPECT_EQ(ReadText(log), " 12, 22, 2026, 3, 14, 5\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(Headless, ACaptureFileThatHoldsSomethingElseIsLeftAsItIsAndTheStationRunsOn)
{
    m_home.WriteSettings(m_pht.SlavePath());
    const std::string notes = m_home.Path("notes.txt"), link = m_home.Path("pass.cap");
    WriteText(notes, "Pass of 22 December: good signal\n");
    std::filesystem::create_symlink(notes, link);
    StartOnPht({"--log", QString::fromStdString(m_home.Path("pass.tlm")), "--capture", QString::fromStdString(link)});
    SendAndLog(phtsim::MainVoltageFrame(7421));
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    EXPECT_NE(m_nobrel.Err().find("Line Capture: Not a line capture, so it is left as it is and the line is not "
                                  "captured\n" +
                                  link + "\n"),
              std::string::npos)
        << m_nobrel.Err();
    EXPECT_EQ(ReadText(notes), "Pass of 22 December: good signal\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A FIFO where the settings file should be: told, started on the defaults
// without waiting for a writer, and never written over; windowed too.
TEST_F(Headless, SettingsThatAreNoRegularFileAreToldAndLeftAlone)
{
    ASSERT_EQ(::mkfifo(m_home.SettingsPath().c_str(), 0600), 0);
    const std::string told = "The settings file is not a regular file, so it is neither read nor written; the "
                             "station starts on its defaults.\n" +
                             m_home.SettingsPath() + "\n";
    for (const bool headless : {true, false}) {
        Program nobrel;
        if (headless)
            nobrel.StartNobrel(m_home, {"--headless", "--status-interval=1"});
        else
            nobrel.StartNobrel(m_home, {}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(nobrel.WaitForErr([&](const std::string& err) { return err.find(told) != err.npos; }))
            << nobrel.Err();
        if (headless) {
            EXPECT_NE(nobrel.Err().find("Settings: " + told), std::string::npos) << nobrel.Err();
            ASSERT_TRUE(nobrel.WaitForOut([](const std::string& out) { return LastStatus(out).frames == 0; }));
        } else {
            EXPECT_NE(nobrel.Err().find("nobrel: " + told), std::string::npos) << nobrel.Err();
        }
        nobrel.Signal(SIGTERM);
        ASSERT_TRUE(nobrel.WaitForExit()) << headless;
        EXPECT_EQ(nobrel.ExitCode(), 0) << nobrel.Err();
        EXPECT_TRUE(std::filesystem::is_fifo(m_home.SettingsPath())) << headless;
    }
}

// The README's settings for an unattended station, written by hand as it
// says, with the port made phtsim's: every byte of the telemetry is logged,
// those that are XON and XOFF too; leaving out fOutX and fInX, as README
// warns, loses them.
TEST_F(Headless, TheReadmesHandWrittenSettingsLogEveryByte)
{
    const std::string readme = ReadText(NOBREL_README);
    const std::size_t at = readme.find("```ini\n[Communications]\n");
    ASSERT_NE(at, std::string::npos) << "README gives no settings file to write by hand";
    const std::size_t begin = at + 7;
    const std::string example = readme.substr(begin, readme.find("```", begin) - begin);
    for (const char* name :
         {"Port",         "DCBLength",   "DCBBaudRate",     "fBinary",           "fParity",  "fOutxCtsFlow",
          "fOutxDsrFlow", "fDtrControl", "fDsrSensitivity", "fTXContinueOnXoff", "fOutX",    "fInX",
          "fErrorChar",   "fNull",       "fRtsControl",     "fAbortOnError",     "XonLim",   "XoffLim",
          "ByteSize",     "Parity",      "StopBits",        "XonChar",           "XoffChar", "ErrorChar",
          "EofChar",      "EvtChar"})
        EXPECT_NE(example.find(std::string("\n") + name + "="), std::string::npos) << name;
    const std::regex port("Port=[^\n]*");
    const std::string settings = std::regex_replace(example, port, "Port=" + m_pht.SlavePath());
    const std::regex flowControl("fOutX=0\nfInX=0\n");
    const struct {
        std::string text;
        bool whole;
    } cases[] = {{settings, true}, {std::regex_replace(settings, flowControl, ""), false}};
    for (const auto& c : cases) {
        WriteText(m_home.SettingsPath(), c.text);
        std::filesystem::remove(m_home.Path("pass.tlm"));
        Program nobrel;
        nobrel.StartNobrel(m_home, {"--headless", "--log", QString::fromStdString(m_home.Path("pass.tlm"))});
        ASSERT_TRUE(nobrel.WaitForOpen(m_pht.SlavePath())) << nobrel.Err();
        // The line settings (XON/XOFF among them) follow the open in a few milliseconds.
        std::this_thread::sleep_for(200ms);
        m_pht.Send(phtsim::MainVoltageFrame(0x1311)); // 05 05 00 02 11 13 00 00
        m_pht.Send(phtsim::MainCurrentFrame(0x1113));
        m_pht.Send(phtsim::ImagesAvailableFrame(3));
        // The last frame's line (its count of images shows), however the two before it came through.
        const bool last = WaitFor([&] { return Log().find(", 3, 0, 0, 0, 0, 0, 0, 0, ") != std::string::npos; }, 5s);
        EXPECT_TRUE(last || !c.whole) << Log();
        EXPECT_EQ(Log().find(", 4881, 4371, ") != std::string::npos, c.whole) << Log();
        nobrel.Signal(SIGTERM);
        ASSERT_TRUE(nobrel.WaitForExit());
    }
}

// The unattended station across replugs, as phtsim --replug plays them: no
// action, and telemetry is in the log again soon after each return; each
// loss told once, each return in one line.
TEST_F(Headless, RecordsAcrossReplugsWithNoAction)
{
    const std::string link = m_home.Path("usb-PHT-if00-port0");
    Program pht;
    pht.StartPhtsim({"--rate", "8", "--link", QString::fromStdString(link), "--replug", "2.5", "--away", "1"});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(link); }));
    m_home.WriteSettings(link);
    m_nobrel.StartNobrel(
        m_home, {"--headless", "--log", QString::fromStdString(m_home.Path("pass.tlm")), "--status-interval", "1"});
    for (std::size_t plug = 1; plug <= 2; ++plug) {
        ASSERT_TRUE(pht.WaitForErr([&](const std::string& err) { return Occurrences(err, "line back at") >= plug; }))
            << pht.Err();
        const auto back = std::chrono::steady_clock::now();
        const std::size_t before = LogLines();
        ASSERT_TRUE(WaitFor([&] { return LogLines() > before; }, 6s)) << m_nobrel.Err();
        EXPECT_LT(std::chrono::steady_clock::now() - back, 3s) << "plug " << plug;
    }
    ASSERT_TRUE(m_nobrel.WaitForOut([](const std::string& out) { return std::regex_search(out, kLinkFields); }));
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0);
    const std::string err = m_nobrel.Err();
    const std::size_t losses = Occurrences(err, "Communications Error: Error Reading Port!!!\n");
    EXPECT_GE(losses, 2u) << err;
    EXPECT_EQ(Occurrences(err, "nobrel: " + link + ": the line is back\n"), losses) << err;
    EXPECT_EQ(Occurrences(err, "nobrel: " + link + ": the device has gone"), losses) << err;
    // The cause is told only when a try to reopen failed while the device was
    // away; a loaded machine may first try after it is back.
    EXPECT_LE(Occurrences(err, "nobrel: " + link + ": no such device\n"), losses) << err;
    std::smatch fields;
    const std::string out = m_nobrel.Out();
    ASSERT_TRUE(std::regex_search(out, fields, kLinkFields)) << out;
    EXPECT_GT(std::stoi(fields[3]), 0) << "uptime frames";
    EXPECT_GT(LastStatus(out).frames, 0);
}

// The windowed program on the offscreen screen: a signal during the start-up
// boxes and the log question cancels them, then closes the window.
TEST_F(Headless, TheWindowedStationAlsoClosesOnASignal)
{
    m_home.WriteSettings(m_pht.SlavePath(), /*callsign*/ "");
    m_nobrel.StartNobrel(m_home, {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(m_nobrel.WaitForOpen(m_pht.SlavePath()));
    std::this_thread::sleep_for(500ms); // the reminder box is up, waiting for a click
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
}

} // namespace

// A value outside what its sensor can give is counted as suspect by the
// unattended station too, by the plausible ranges of [Limits] or their defaults.
TEST_F(Headless, CountsSuspectValuesByThePlausibleRanges)
{
    m_home.WriteSettings(m_pht.SlavePath(), "N0CALL", "[Limits]\nMainCurrent/PlausibleHigh=1500\n");
    StartOnPht({"--log=" + QString::fromStdString(m_home.Path("pass.tlm")), "--status-interval=1"});
    SendAndLog(phtsim::MainVoltageFrame(20000)); // past the default 12000 mV
    SendAndLog(phtsim::MainCurrentFrame(1600));  // past the 1500 mA set
    ASSERT_TRUE(m_nobrel.WaitForOut([](const std::string& out) { return LastStatus(out).logLines == 2; }))
        << m_nobrel.Out();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_NE(m_nobrel.Out().rfind(", 2 suspect values\n"), std::string::npos) << m_nobrel.Out();
}
