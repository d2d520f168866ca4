// Capture and replay of the line: the port layer's capture file against the
// bytes phtsim sent, phtsim --replay against its file format and pace, and a
// pass captured by nobrel and replayed into it again giving the same log.
#include "station_process.h"

#include "line_capture.h"
#include "serial.h"

#include "phtsim/frames.h"
#include "phtsim/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace e2e;
using nobrel::platform::CaptureRefusal;

namespace {

using Clock = std::chrono::steady_clock;

// One recorded read: its time in microseconds and the bytes it brought. A capture line "2000000 4
// 55aa0102" becomes us 2000000 and four bytes.
struct Chunk {
    long long us = 0;
    phtsim::Bytes bytes;
};

struct CaptureFile {
    std::string firstLine;
    std::string startLine;
    std::vector<Chunk> chunks;
    // Joins the chunks in file order, so a test can compare the bytes without depending on how the
    // reads happened to split them.
    phtsim::Bytes All() const
    {
        phtsim::Bytes all;
        for (const Chunk& c : chunks)
            all.insert(all.end(), c.bytes.begin(), c.bytes.end());
        return all;
    }
};

// Read by the documented format, independently of both programs.
CaptureFile ReadCapture(const std::string& path)
{
    CaptureFile file;
    std::istringstream in(ReadText(path));
    std::getline(in, file.firstLine);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 matches only at the beginning of the line, which makes it a prefix
        // test.
        if (line.rfind("start ", 0) == 0) {
            file.startLine = line;
            continue;
        }
        Chunk chunk;
        std::size_t count = 0;
        std::string hex;
        std::istringstream fields(line);
        fields >> chunk.us >> count >> hex;
        // Two hex digits stand for each byte, so a count of 4 needs 8 digits. A mismatch fails the
        // test, but reading goes on with the digits that are there.
        EXPECT_EQ(hex.size(), 2 * count) << line;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            chunk.bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        file.chunks.push_back(std::move(chunk));
    }
    return file;
}

void WriteText(const std::string& path, const std::string& text)
{
    // Opening this way empties a file that already exists, and binary mode keeps the text's line
    // ends exactly as given.
    std::ofstream(path, std::ios::binary) << text;
}

phtsim::Bytes Join(std::initializer_list<phtsim::Bytes> parts)
{
    phtsim::Bytes all;
    for (const phtsim::Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- the port layer's capture ----

class PortCapture : public ::testing::Test {
protected:
    // The capture belongs to the port layer, not to this fixture, so it is stopped here even when
    // an assertion ended the test early. Otherwise it would go on into the next test.
    void TearDown() override { StopLineCapture(); }
    // Opens the port, reads n bytes of what phtsim sends, closes the port.
    phtsim::Bytes ReadThroughPort(const phtsim::Bytes& sent)
    {
        HANDLE h =
            CreateFileA(m_pht.SlavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        // Only the constant part of the total read timeout is set: ReadFile gives up after 3 s.
        // Missing bytes therefore give a short result and not a test that hangs.
        COMMTIMEOUTS timeouts{0, 0, 3000, 0, 0};
        SetCommTimeouts(h, &timeouts);
        m_pht.Send(sent);
        phtsim::Bytes got(sent.size());
        DWORD n = 0;
        ReadFile(h, got.data(), static_cast<DWORD>(got.size()), &n, nullptr);
        // Cut to what really arrived, so a short read compares unequal to what was sent instead of
        // being padded with zeros.
        got.resize(n);
        CloseHandle(h);
        return got;
    }

    StationHome m_home;
    phtsim::Terminal m_pht;
};

// One capture spans two separate opens of the port. The third read comes after the stop, and its
// frame must be missing from the file that is read back at the end.
TEST_F(PortCapture, RecordsEveryByteAcrossAReopenAndNothingAfterTheStop)
{
    const std::string path = m_home.Path("line.cap");
    ASSERT_EQ(StartLineCapture(path.c_str()), CaptureRefusal::None);
    EXPECT_TRUE(LineCaptureActive());
    const phtsim::Bytes first =
        Join({phtsim::UptimeFrame(std::string("001:02:03:04")), phtsim::MainVoltageFrame(7400)});
    const phtsim::Bytes second(20'000, 0xA5); // many reads' worth
    ASSERT_EQ(ReadThroughPort(first), first);
    ASSERT_EQ(ReadThroughPort(second), second);
    StopLineCapture();
    EXPECT_FALSE(LineCaptureActive());
    // Stopping the capture must not stop the port: the 8 bytes of the frame still arrive.
    ASSERT_EQ(ReadThroughPort(phtsim::MainCurrentFrame(5)).size(), 8u);

    const CaptureFile capture = ReadCapture(path);
    EXPECT_EQ(capture.firstLine, "nobrel-capture 1");
    EXPECT_TRUE(std::regex_match(capture.startLine, std::regex(R"(start \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
        << capture.startLine;
    EXPECT_EQ(capture.All(), Join({first, second}));
    ASSERT_FALSE(capture.chunks.empty());
    // Times count from the first chunk, not from the call that started the capture, so the first
    // is exactly 0.
    EXPECT_EQ(capture.chunks.front().us, 0);
    // Equal times are allowed, since two reads can fall within the same microsecond.
    for (std::size_t i = 1; i < capture.chunks.size(); ++i)
        EXPECT_LE(capture.chunks[i - 1].us, capture.chunks[i].us);
    for (const Chunk& chunk : capture.chunks)
        EXPECT_LE(chunk.bytes.size(), 65536u);
}

TEST_F(PortCapture, RefusesWhatIsNoFileItCanWrite)
{
    const std::string fifo = m_home.Path("fifo");
    // Opening a FIFO for writing normally blocks until a reader comes. None ever does here, so the
    // start has to refuse it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each path fails for its own reason. /dev/null, for one, can be opened for writing, so it
    // must be turned down for not being a regular file.
    for (const std::string& path :
         {m_home.Path("no/such/folder.cap"), m_home.Path(""), fifo, std::string("/dev/null")}) {
        EXPECT_EQ(StartLineCapture(path.c_str()), CaptureRefusal::CannotCreate) << path;
        EXPECT_FALSE(LineCaptureActive()) << path;
    }
}

TEST_F(PortCapture, AStartEndsTheRunningCaptureAndBeginsTheFileAfresh)
{
    const std::string path = m_home.Path("line.cap");
    ASSERT_EQ(StartLineCapture(path.c_str()), CaptureRefusal::None);
    ReadThroughPort(phtsim::MainVoltageFrame(1));
    // Started again on the same path with no stop between. The first frame must be gone from the
    // file afterwards, leaving only the second.
    ASSERT_EQ(StartLineCapture(path.c_str()), CaptureRefusal::None);
    const phtsim::Bytes later = phtsim::MainVoltageFrame(2);
    ReadThroughPort(later);
    StopLineCapture();
    EXPECT_EQ(ReadCapture(path).All(), later);
}

// ---- phtsim --replay ----

class Replay : public ::testing::Test {
protected:
    // Every call writes the same replay.cap and replaces the text before it, so a test that loops
    // over cases must be done with one capture before it makes the next.
    std::string Capture(const std::string& text)
    {
        const std::string path = m_home.Path("replay.cap");
        WriteText(path, text);
        return path;
    }
    StationHome m_home;
    Program m_phtsim;
};

// A refusal has three marks: exit code 2, a message that begins with the file and line, and
// nothing on standard output. A player that accepts its file prints the path of its line there, so
// empty output shows that no line was offered.
TEST_F(Replay, RefusesADamagedCaptureNamingTheLine)
{
    struct Case {
        std::string text;
        const char* where;
    };
    // Line numbers begin at 1 with the header. "0 2 0a" under a good header promises two bytes and
    // holds one, so it is reported as ":2: "; a time that runs backwards, 5 and then 4 after a
    // start line, is reported at ":4: ".
    const Case cases[] = {
        {"nobrel-capture 1\n0 2 0a\n5 1 00\n", ":2: "}, // cut short, but not the last line
        {"nobrel-capture 1\n0 1 " + std::string(200'000, 'a') + "\n", ":2: "},
        {"nobrel-capture 1\n0 1 00\n9214646400000000 1 00\n", ":3: "}, // 292 years on: past the player's clock
        {"nobrel-cap", ":1: "},
        {"", ":1: "},
        {"nobrel-capture 2\n0 1 00\n", ":1: "},
        {"nobrel-capture 1\n0 2 0a\n", ":2: "},
        {"nobrel-capture 1\n0 1 zz\n", ":2: "},
        {"nobrel-capture 1\n0 0 \n", ":2: "},
        {"nobrel-capture 1\n0 65537 00\n", ":2: "},
        {"nobrel-capture 1\n-1 1 00\n", ":2: "},
        {"nobrel-capture 1\n0 1 00 \n", ":2: "},
        {"nobrel-capture 1\n0  1 00\n", ":2: "},
        {"nobrel-capture 1\n0 1\n", ":2: "},
        {"nobrel-capture 1\nstart x\n5 1 00\n4 1 00\n", ":4: "},
        {"nobrel-capture 1\n0 1 00\nstart x\n", ":3: "},
        {"nobrel-capture 1\n99999999999999999999 1 00\n", ":2: "},
    };
    for (const Case& c : cases) {
        const std::string path = Capture(c.text);
        Program phtsim;
        phtsim.StartPhtsim({"--replay", QString::fromStdString(path)});
        ASSERT_TRUE(phtsim.WaitForExit());
        EXPECT_EQ(phtsim.ExitCode(), 2) << c.text.substr(0, 80);
        // The message must stand at the very beginning of standard error, with nothing before it.
        EXPECT_EQ(phtsim.Err().rfind("phtsim: " + path + c.where, 0), 0u) << c.text.substr(0, 80) << phtsim.Err();
        EXPECT_EQ(phtsim.Out(), "") << c.text.substr(0, 80);
    }
    Program missing;
    missing.StartPhtsim({"--replay", QString::fromStdString(m_home.Path("none.cap"))});
    ASSERT_TRUE(missing.WaitForExit());
    EXPECT_EQ(missing.ExitCode(), 2);
    // A speed without a capture to play is a mistaken command line and ends with the same exit
    // code.
    Program unpaired;
    unpaired.StartPhtsim({"--speed", "2"});
    ASSERT_TRUE(unpaired.WaitForExit());
    EXPECT_EQ(unpaired.ExitCode(), 2);
}

// A speed so slow that the player's clock could not count the times it makes.
TEST_F(Replay, RefusesASpeedThatWouldTakeTheTimesPastItsClock)
{
    const std::string path = Capture("nobrel-capture 1\n0 1 00\n31557600000000 1 00\n"); // a year on
    const struct {
        const char* speed;
        std::string said;
    } cases[] = {
        {"0.001", path + ":3: at this --speed the chunk would be due more than a hundred years on"},
        {"1e-300", "--speed takes 0 or a factor from 0.000001 to 1000000"},
        {"1e-7", "--speed takes 0 or a factor from 0.000001 to 1000000"},
    };
    for (const auto& c : cases) {
        Program phtsim;
        phtsim.StartPhtsim({"--replay", QString::fromStdString(path), "--speed", c.speed});
        ASSERT_TRUE(phtsim.WaitForExit());
        EXPECT_EQ(phtsim.ExitCode(), 2) << c.speed;
        EXPECT_EQ(phtsim.Err().rfind("phtsim: " + c.said, 0), 0u) << phtsim.Err();
    }
}

// The station's side of phtsim's pty, opened the way a late station would.
class LineEnd {
public:
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
    explicit LineEnd(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        EXPECT_GE(m_fd, 0);
        // Raw mode is needed for binary data: by default a terminal holds input back until a line
        // end, echoes it and treats some byte values as control characters.
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~LineEnd() { ::close(m_fd); }
    // Returns fewer than n bytes on a timeout, an error or the end of the line, and leaves it to
    // the caller to notice. The timeout applies to each wait for more data, not to the whole call.
    phtsim::Bytes Read(std::size_t n, int timeoutMs = 5'000)
    {
        phtsim::Bytes got(n);
        std::size_t done = 0;
        while (done < n) {
            // Polling first bounds the wait; a read on its own would block for as long as the
            // player stays silent.
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, timeoutMs) <= 0)
                break;
            const ssize_t r = ::read(m_fd, got.data() + done, n - done);
            if (r <= 0)
                break;
            done += static_cast<std::size_t>(r);
        }
        got.resize(done);
        return got;
    }

private:
    int m_fd;
};

TEST_F(Replay, PlaysAtTheRecordedPaceOrFasterFromTheStationsOpen)
{
    // Bounds in seconds on the gap between the two chunks. The recorded 2 s become 0.5 s at speed
    // 4, and at speed 0 there is no wait at all.
    struct Case {
        const char* speed;
        double atLeast;
        double below;
    };
    // Two chunks 2 s apart. Lower bounds are firm (nothing goes early); upper ones loose.
    for (const Case c : {Case{"1", 1.95, 3.0}, Case{"4", 0.45, 1.5}, Case{"0", 0.0, 0.4}}) {
        const std::string path = Capture("nobrel-capture 1\nstart 2026-12-22T03:14:05.000000Z\n0 3 050100\n"
                                         "2000000 4 55aa0102\n");
        Program phtsim;
        phtsim.StartPhtsim({"--replay", QString::fromStdString(path), "--speed", c.speed});
        // The player prints the path of its pty and a line end. Waiting for the line end makes
        // sure the path is whole before it is used.
        ASSERT_TRUE(phtsim.WaitForOut([](const std::string& out) { return out.ends_with("\n"); }));
        std::string slave = phtsim.Out();
        slave.pop_back();
        // A station that opens the line late still gets the recorded spacing.
        std::this_thread::sleep_for(700ms);
        LineEnd station(slave);
        EXPECT_EQ(station.Read(3), (phtsim::Bytes{0x05, 0x01, 0x00})) << c.speed;
        // Timing begins when the first chunk has been read, slightly after it was sent, so the
        // measured gap can come out a little under the true one. That is why the lower bounds are
        // 1.95 and 0.45.
        const auto first = Clock::now();
        EXPECT_EQ(station.Read(4), (phtsim::Bytes{0x55, 0xAA, 0x01, 0x02})) << c.speed;
        const double gap = std::chrono::duration<double>(Clock::now() - first).count();
        EXPECT_GE(gap, c.atLeast) << c.speed;
        EXPECT_LT(gap, c.below) << c.speed;
        // It keeps the line open until told to end.
        ASSERT_TRUE(phtsim.WaitForErr([](const std::string& err) { return err.find("replay finished") != err.npos; }));
        EXPECT_FALSE(phtsim.Exited());
        phtsim.Signal(SIGTERM);
        ASSERT_TRUE(phtsim.WaitForExit());
        EXPECT_EQ(phtsim.ExitCode(), 0) << phtsim.Err();
    }
}

// Starts phtsim on the capture at --speed 0, opens the line and reads what
// it plays; what it told on standard error comes back in err.
phtsim::Bytes ReplayAll(const std::string& path, std::size_t expected, std::string& err)
{
    // The player lives only as long as this call. The expected count sets how much is read before
    // the check for surplus bytes.
    Program phtsim;
    phtsim.StartPhtsim({"--replay", QString::fromStdString(path), "--speed", "0"});
    // ASSERT macros return without a value and so cannot be used in a function that returns bytes;
    // the failure is recorded by hand instead.
    if (!phtsim.WaitForOut([](const std::string& out) { return out.ends_with("\n"); })) {
        ADD_FAILURE() << "no line to play on: " << phtsim.Err();
        return {};
    }
    std::string slave = phtsim.Out();
    slave.pop_back();
    LineEnd station(slave);
    phtsim::Bytes got = station.Read(expected);
    EXPECT_TRUE(phtsim.WaitForErr([](const std::string& e) { return e.find("replay finished") != e.npos; }))
        << phtsim.Err();
    // Tries for one byte beyond the expected ones. If it comes within 200 ms it is added to the
    // result, so a player that sends too much fails the caller's comparison.
    const phtsim::Bytes more = station.Read(1, 200);
    got.insert(got.end(), more.begin(), more.end());
    phtsim.Signal(SIGTERM);
    EXPECT_TRUE(phtsim.WaitForExit());
    EXPECT_EQ(phtsim.ExitCode(), 0);
    // Taken after the exit, so it also holds whatever the player wrote while ending.
    err = phtsim.Err();
    return got;
}

TEST_F(Replay, PlaysEveryWholeChunkOfACaptureWhoseLastLineWasCutAndSaysWhichWasCut)
{
    const std::string head = "nobrel-capture 1\nstart 2026-12-22T03:14:05.000000Z\n0 3 050100\n";
    // "100 4 55aa01" has three of its four bytes and "10" breaks off within the time, so both are
    // dropped and only the first chunk plays. "100 2 55aa" is complete without its line end and
    // plays as well. A broken comment loses no data and is not reported.
    const struct {
        std::string text;
        phtsim::Bytes played;
        const char* cut; // where the cut line is, or null
    } cases[] = {
        {head + "100 4 55aa01", {0x05, 0x01, 0x00}, ":4: "},
        {head + "10", {0x05, 0x01, 0x00}, ":4: "},
        {head + "100 2 55aa", {0x05, 0x01, 0x00, 0x55, 0xAA}, nullptr}, // whole, only the line end missing
        {head + "# a comm", {0x05, 0x01, 0x00}, nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = Capture(c.text);
        std::string err;
        EXPECT_EQ(ReplayAll(path, c.played.size(), err), c.played) << c.text;
        const std::string told = "phtsim: " + path + (c.cut ? c.cut : "") + "the last line is cut short";
        EXPECT_EQ(err.find(told) != std::string::npos, c.cut != nullptr) << err;
        if (c.cut) {
            EXPECT_NE(err.find("the 1 whole chunks before it are played"), std::string::npos) << err;
        }
    }
}

// The example capture in README.md is an uptime frame and a main voltage frame.
TEST_F(Replay, TheReadmesExampleCapturePlaysTheFramesItShows)
{
    const std::string readme = ReadText(NOBREL_README);
    const std::size_t at = readme.find("```\nnobrel-capture 1\n");
    ASSERT_NE(at, std::string::npos);
    // Skips the four characters of the opening fence and its line end, so the example begins with
    // the header line. It runs up to the closing fence.
    const std::size_t begin = at + 4;
    const std::string example = readme.substr(begin, readme.find("```", begin) - begin);
    const phtsim::Bytes frames =
        Join({phtsim::UptimeFrame(std::string("012:04:33:51")), phtsim::MainVoltageFrame(7421)});
    std::string err;
    EXPECT_EQ(ReplayAll(Capture(example), frames.size(), err), frames) << example;
    // The 31 bytes are 23 for the uptime frame and 8 for the voltage frame.
    EXPECT_NE(err.find("replaying 2 chunks, 31 bytes"), std::string::npos) << err;
}

// ---- a pass captured by the station and replayed into it ----

TEST(CaptureAndReplay, GiveTheSameLogLines)
{
    // Both runs share this home: the first leaves pass.cap and first.tlm in it, the second replays
    // the one and is compared with the other.
    StationHome home;
    // Each entry should give one log line. Frames joined in one entry are sent together and are
    // expected to share that line.
    const phtsim::Bytes updates[] = {
        Join({phtsim::UptimeFrame(std::string("003:10:20:30")), phtsim::MainVoltageFrame(7421)}),
        phtsim::TemperaturesFrame({21, 22, 18, 25, 19, 20, 15, 16, 99, -10}),
        Join({phtsim::UptimeFrame(std::string("003:10:20:33")), phtsim::SunSensorsFrame({41, 0, 17, 3, 58})}),
        phtsim::ResetCountFrame(4),
    };
    phtsim::Bytes sent;
    {
        // This scope ends the first station and its terminal before the replay begins, so the
        // second run can get its data only from the capture.
        phtsim::Terminal pht;
        home.WriteSettings(pht.SlavePath());
        Program nobrel;
        nobrel.StartNobrel(home, {"--headless", "--log", QString::fromStdString(home.Path("first.tlm")), "--capture",
                                  QString::fromStdString(home.Path("pass.cap"))});
        ASSERT_TRUE(nobrel.WaitForOpen(pht.SlavePath())) << nobrel.Err();
        // Each update well apart from the next, so each has a log line of its own on either run.
        for (const phtsim::Bytes& update : updates) {
            pht.Send(update);
            sent.insert(sent.end(), update.begin(), update.end());
            std::this_thread::sleep_for(1800ms);
        }
        // All four lines must be in the log before the signal, or the end of the program could cut
        // the pass short.
        EXPECT_TRUE(WaitFor([&] { return DataLines(ReadText(home.Path("first.tlm"))).size() >= std::size(updates); }));
        nobrel.Signal(SIGTERM);
        ASSERT_TRUE(nobrel.WaitForExit());
        EXPECT_EQ(nobrel.ExitCode(), 0) << nobrel.Err();
    }
    // Compared only after the station has exited, when its capture file is finished.
    EXPECT_EQ(ReadCapture(home.Path("pass.cap")).All(), sent);

    Program replay;
    // The link gives the player's pty a path known in advance, which the station's settings can
    // then name as the port.
    replay.StartPhtsim({"--replay", QString::fromStdString(home.Path("pass.cap")), "--link",
                        QString::fromStdString(home.Path("pht"))});
    ASSERT_TRUE(replay.WaitForOut([](const std::string& out) { return out.ends_with("\n"); }));
    // The settings now point at the link instead of the first terminal, which no longer exists.
    home.WriteSettings(home.Path("pht"));
    Program nobrel;
    nobrel.StartNobrel(home, {"--headless", "--log", QString::fromStdString(home.Path("second.tlm"))});
    // The end of the replay means only that the bytes were sent; the log may still lag behind, so
    // its lines are waited for separately.
    ASSERT_TRUE(replay.WaitForErr([](const std::string& err) { return err.find("replay finished") != err.npos; }));
    EXPECT_TRUE(WaitFor([&] { return DataLines(ReadText(home.Path("second.tlm"))).size() >= std::size(updates); }));
    nobrel.Signal(SIGTERM);
    ASSERT_TRUE(nobrel.WaitForExit());
    replay.Signal(SIGTERM);
    ASSERT_TRUE(replay.WaitForExit());

    const std::vector<std::string> first = DataLines(ReadText(home.Path("first.tlm")));
    const std::vector<std::string> second = DataLines(ReadText(home.Path("second.tlm")));
    // The waits above accept four lines or more; here the count must be exact, so an update split
    // over two lines fails.
    ASSERT_EQ(first.size(), std::size(updates));
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(Values(second[i]), Values(first[i])) << "line " << i;
    // Comparing the runs with each other would not notice an error made in both, so the last line
    // is also checked against fixed values. It gathers all four updates: the reset count 4 comes
    // from the last, the uptime from the third. The temperature 99 has no column, so -10 follows
    // 16.
    EXPECT_EQ(Values(first.back()), "7421, 0, 0, 41, 0, 17, 3, 58, 21, 22, 18, 25, 19, 20, 15, 16, -10, 0, 0, 0, 4, "
                                    "0, 0, 0, 0, 0, 0, 003, 10, 20, 33, N0CALL");
}

} // namespace
