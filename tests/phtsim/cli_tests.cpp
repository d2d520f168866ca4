// The phtsim program as a person runs it: a path on standard output, a
// living pass on the line, a clean end on SIGTERM.
#include "station_side.h"

#include "elements_source.h"
#include "passes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the built phtsim as a child process and checks it from outside: exit code, standard
// output and error, files written and bytes on its pseudo-terminal. Program owns the child and the
// read ends of its two pipes. The tests that listen take the device path from FirstLine, open it
// or the link to it with StationSide, and pass the bytes to Split, which sorts them into a Heard.
// They then send SIGTERM and call Wait before Output or Errors, because those two read until the
// child's end of the pipe is closed.
extern char** environ;

namespace {

using phtsim_test::StationSide;
using namespace std::chrono_literals;

// Runs phtsim with its standard output and error on pipes; killed if left running.
class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        // The program path goes in before any pointer is taken: an insert moves the strings, and
        // pointers from data() taken earlier would no longer hold. args is the constructor's own
        // copy and outlives the spawn call.
        args.insert(args.begin(), PHTSIM_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        // posix_spawn takes argv[0] as a path and does not search PATH. It returns an error
        // number, with 0 for success, and the child inherits this process's environment.
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The write ends are closed in this process by now, so the child's end is what keeps the
        // pipes open. With a copy left open here, ReadAll would wait forever for an end of file.
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0)
            throw std::runtime_error("posix_spawn");
    }
    ~Program()
    {
        // Wait sets pid_ to -1 once it has reaped the child. The test matters because kill with -1
        // signals every process the caller may reach. A child that is still running is killed and
        // then reaped, so no zombie stays behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // Standard output up to its first line end, or what came before the time-out.
    std::string FirstLine(std::chrono::milliseconds timeout = 3s) const
    {
        std::string line;
        char c = 0;
        pollfd p{out_, POLLIN, 0};
        // One byte at a time, so nothing after the line end is taken from the pipe and a later
        // Output still sees it. The time-out starts anew for each byte and does not bound the
        // whole line. If the child ends early, read returns 0 and the loop stops with what has
        // come so far.
        while (::poll(&p, 1, static_cast<int>(timeout.count())) == 1 && ::read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    static std::string ReadAll(int fd)
    {
        std::string text;
        char chunk[4096];
        // Blocks until every write end is closed, hence the call to Wait first. Nothing drains the
        // pipes while Wait polls, so what the child writes before it ends has to fit into them.
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }
    std::string Output() const { return ReadAll(out_); }
    std::string Errors() const { return ReadAll(err_); }

    // The exit code, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout = 3s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        // With WNOHANG, waitpid returns 0 as long as the child runs. On a time-out pid_ keeps its
        // value, which leaves the kill to the destructor.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(10ms);
        }
        pid_ = -1;
        // Death by a signal gives 128 plus its number, as in a shell: a child killed by SIGTERM,
        // signal 15, yields 143. A test that expects 0 therefore tells a handled SIGTERM from a
        // fatal one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // To be called only before a successful Wait; after it pid_ is -1, which kill takes to mean
    // every process.
    void Signal(int signal) const { ::kill(pid_, signal); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

struct Heard {
    // Each payload keeps its kind as byte 0, so the values start at byte 1 and the sizes include
    // the kind.
    std::map<int, std::vector<phtsim::Bytes>> payloads; // by kind
    std::vector<std::string> uptimes;
    // Bytes met where a frame should start that are neither 0x05 nor 0x55.
    int strays = 0;
};

// Splits the stream the way the line protocol lays it out.
Heard Split(const phtsim::Bytes& stream)
{
    Heard heard;
    std::size_t i = 0;
    while (i < stream.size()) {
        if (stream[i] == 0x05 && i + 3 <= stream.size()) {
            // The length is low byte first and counts the payload with its kind, not the three
            // bytes before it. The bytes 05 15 00 announce 21 bytes, so the whole frame takes 24.
            const std::size_t length = stream[i + 1] | stream[i + 2] << 8;
            // A payload that runs past the reading ends the walk without counting as stray. A
            // length of 0 ends it too, since there would be no kind byte to file it under.
            if (i + 3 + length > stream.size() || length == 0)
                break;
            heard.payloads[stream[i + 3]].emplace_back(stream.begin() + i + 3, stream.begin() + i + 3 + length);
            i += 3 + length;
        } else if (stream[i] == 0x55 && i + 23 <= stream.size()) {
            // The text field is the last 13 of the 23 bytes, offsets 10 to 22. strnlen stops at a
            // null byte, or at 13 when the field has none.
            const char* text = reinterpret_cast<const char*>(&stream[i + 10]);
            heard.uptimes.emplace_back(text, strnlen(text, 13));
            i += 23;
        } else if (stream[i] == 0x05 || stream[i] == 0x55) {
            break; // cut off by the end of the reading
        } else {
            // Moves on by a single byte, so the walk finds the next frame start however many
            // strays lie before it.
            ++heard.strays;
            ++i;
        }
    }
    return heard;
}

// Takes the fixed columns of "ddd:hh:mm:ss": "012:04:33:51" gives 12 * 86400 + 4 * 3600 + 33 * 60
// + 51 = 1053231.
int Seconds(const std::string& uptime)
{
    return std::stoi(uptime.substr(0, 3)) * 86400 + std::stoi(uptime.substr(4, 2)) * 3600 +
           std::stoi(uptime.substr(7, 2)) * 60 + std::stoi(uptime.substr(10, 2));
}

std::int32_t Int32At(const phtsim::Bytes& payload)
{
    // Low byte first, after the kind at index 0, so the payload needs at least five bytes. FD 1C
    // 00 00 gives 253 + 28 * 256 = 7421. The top byte is shifted as unsigned and the sum cast at
    // the end, so FF FF FF FF gives -1.
    return static_cast<std::int32_t>(payload[1] | payload[2] << 8 | payload[3] << 16 |
                                     static_cast<std::uint32_t>(payload[4]) << 24);
}

TEST(PhtsimProgram, PrintsItsPathThenPlaysALivingPassUntilSigterm)
{
    const char* env = std::getenv("NOBREL_TEST_TMP");
    const std::filesystem::path folder = env ? env : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::filesystem::path link = folder / "pht_cli";

    Program program({"--rate", "40", "--seed", "7", "--link", link.string()});
    const std::string path = program.FirstLine();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    EXPECT_EQ(std::filesystem::read_symlink(link), path);

    StationSide station(link.string());
    std::this_thread::sleep_for(1500ms);
    const Heard heard = Split(station.Read(1 << 16, 200ms));
    EXPECT_EQ(heard.strays, 0);
    const std::map<int, std::size_t> sizes{{0, 5}, {1, 5}, {2, 5},  {3, 2},  {4, 11}, {5, 21}, {6, 2},  {7, 2},
                                           {8, 5}, {9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}};
    for (const auto& [kind, size] : sizes) {
        // An ASSERT, since at() below would throw for a kind that is not there.
        ASSERT_TRUE(heard.payloads.contains(kind)) << "kind " << kind << " never came";
        for (const phtsim::Bytes& payload : heard.payloads.at(kind))
            EXPECT_EQ(payload.size(), size) << "kind " << kind;
    }
    // Every kind in the table has been found by now, so an equal count rules out any other.
    EXPECT_EQ(heard.payloads.size(), sizes.size()) << "a kind outside 0..15";
    for (const phtsim::Bytes& voltage : heard.payloads.at(2)) {
        EXPECT_GE(Int32At(voltage), 6900);
        EXPECT_LE(Int32At(voltage), 8450);
    }
    EXPECT_EQ(heard.payloads.at(3).front()[1], 4) << "images available is not the four images on board";

    ASSERT_GE(heard.uptimes.size(), 2u);
    const std::regex layout("[0-9]{3}:[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    for (std::size_t i = 0; i < heard.uptimes.size(); ++i) {
        EXPECT_TRUE(std::regex_match(heard.uptimes[i], layout)) << heard.uptimes[i];
        if (i > 0) {
            // Compared in seconds so that a carry still counts as one step: 000:01:00:00 follows
            // 000:00:59:59. A beacon lost or sent twice would break the chain.
            EXPECT_EQ(Seconds(heard.uptimes[i]), Seconds(heard.uptimes[i - 1]) + 1);
        }
    }

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Output(), "") << "more than the one line on standard output";
    // symlink_status looks at the link itself. A plain exists follows it and would also say no for
    // a leftover link whose device has gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// True once the station's side of the line has hung up (the device has gone).
bool HungUp(const StationSide& station, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{station.Fd(), POLLIN, 0};
        // poll reports POLLHUP without being asked for it. It is tested before the bytes are
        // drained, so unread telemetry does not hide a hang-up.
        if (::poll(&p, 1, 50) == 1 && (p.revents & POLLHUP))
            return true;
        // What has arrived is thrown away; left unread, it would make each poll return at once
        // instead of waiting up to 50 ms.
        std::uint8_t chunk[4096];
        while (::read(station.Fd(), chunk, sizeof chunk) > 0) {
        }
    }
    return false;
}

TEST(PhtsimProgram, ReplugDropsTheLineAndBringsItBackAtTheLinkAsAnotherDevice)
{
    const char* env = std::getenv("NOBREL_TEST_TMP");
    const std::filesystem::path folder = env ? env : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::filesystem::path link = folder / "pht_replug";

    Program program({"--rate", "40", "--link", link.string(), "--replug", "0.8", "--away", "0.5"});
    const std::string first = program.FirstLine();
    ASSERT_TRUE(first.starts_with("/dev/pts/")) << first;
    std::string previous = first;
    for (int plug = 0; plug < 2; ++plug) {
        StationSide station(link.string());
        EXPECT_FALSE(Split(station.Read(1 << 16, 300ms)).payloads.empty()) << "no telemetry on plug " << plug;
        ASSERT_TRUE(HungUp(station, 3s)) << "the line never dropped";
        // Has to run within the 0.5 s that the line is away, which is why HungUp polls in short
        // steps.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
        const auto back = std::chrono::steady_clock::now() + 3s;
        // Here exists follows the link, so the wait ends only when the device behind it is there
        // as well.
        while (!std::filesystem::exists(link) && std::chrono::steady_clock::now() < back)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(std::filesystem::exists(link)) << "the line never came back";
        const std::string target = std::filesystem::read_symlink(link).string();
        EXPECT_NE(target, previous); // another device, as a replugged adapter may be
        previous = target;
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string told = program.Errors();
    EXPECT_NE(told.find("phtsim: line pulled, back in 0.5 s\n"), std::string::npos) << told;
    EXPECT_NE(told.find("phtsim: line back at " + link.string() + " (/dev/pts/"), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

std::filesystem::path TestFolder()
{
    const char* env = std::getenv("NOBREL_TEST_TMP");
    const std::filesystem::path folder = env ? env : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    return folder;
}

// What the line carries from its first byte until it has stayed quiet for
// `quiet`, and for how long it carried it; no bytes past the time-out.
struct PassHeard {
    phtsim::Bytes bytes;
    // From the first byte to the last read that brought any; the quiet that ended the listening is
    // not counted. Stays 0 when nothing was heard.
    double seconds = 0;
};
PassHeard ListenThroughPass(const StationSide& station, std::chrono::milliseconds quiet, std::chrono::seconds timeout)
{
    PassHeard heard;
    heard.bytes = station.Read(1, timeout);
    if (heard.bytes.empty())
        return heard;
    const auto first = std::chrono::steady_clock::now();
    auto last = first;
    // The cap of 60 s ends the listening on a line that never falls quiet.
    while (std::chrono::steady_clock::now() - first < 60s) {
        const phtsim::Bytes got = station.Read(1 << 16, 100ms);
        if (!got.empty()) {
            last = std::chrono::steady_clock::now();
            heard.bytes.insert(heard.bytes.end(), got.begin(), got.end());
        } else if (std::chrono::steady_clock::now() - last >= quiet) {
            break;
        }
    }
    heard.seconds = std::chrono::duration<double>(last - first).count();
    return heard;
}

// The sky at a hundred times the wall's pace: a pass of ten minutes takes some six seconds.
TEST(PhtsimProgram, PassInWritesElementsAndIsHeardOnlyDuringThePass)
{
    const std::filesystem::path elements = TestFolder() / "pass_in.tle";
    // A file left by an earlier run must not pass for the one this run writes.
    std::filesystem::remove(elements);
    Program program({"--pass-in", "2", "--write-elements", elements.string(), "--site", "-33.87,151.21,40",
                     "--sky-speed", "100", "--rate", "20"});
    const auto started = std::chrono::steady_clock::now();
    const std::string path = program.FirstLine();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    StationSide station(path);

    // The elements written are a valid low orbit whose next pass begins 200 sky seconds after their epoch.
    const nobrel::orbit::ElementsResult read =
        nobrel::orbit::ReadElementsFile(QString::fromStdString(elements.string()), 99999);
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    EXPECT_EQ(read.elements->name, "TAVRIK-1");
    // meanMotion is in revolutions a day, so 1440 minutes divided by it is the period, here 94 to
    // 96 minutes.
    EXPECT_NEAR(1440 / read.elements->meanMotion, 95, 1);
    const auto model = nobrel::orbit::Sgp4::FromElements(*read.elements).model;
    ASSERT_TRUE(model);
    const double epoch = read.elements->epochUnix;
    // The hour searched is shorter than one orbit, so the first pass found is the one that was
    // asked for.
    const auto passes = nobrel::orbit::FindPasses(*model, {-33.87, 151.21, 40}, epoch, epoch + 3600, 0).passes;
    ASSERT_FALSE(passes.empty());
    EXPECT_NEAR(passes[0].aosUnix - epoch, 200, 1.5);
    // Sky seconds to wall seconds: a pass of 600 s is heard for 6 s.
    const double pass_seconds = passes[0].DurationSeconds() / 100;

    // Silent before AOS, but the line is open.
    const double before = 2 - std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Listens until half a second before AOS. If 0.3 s have gone since the start, 1.7 s remain and
    // 1.2 s are checked; after a slow start the wait drops to 0 and never goes negative.
    EXPECT_TRUE(station.QuietFor(std::chrono::milliseconds(static_cast<int>(std::max(0.0, before - 0.5) * 1000))));
    // Frames through the pass.
    const PassHeard pass = ListenThroughPass(station, 1500ms, 4s);
    const Heard frames = Split(pass.bytes);
    EXPECT_GE(frames.payloads.size(), 10u) << "not every kind came during the pass";
    EXPECT_GE(frames.uptimes.size(), 3u);
    EXPECT_NEAR(pass.seconds, pass_seconds, 1.5);
    // Silent after LOS: the next pass is an orbit (57 wall seconds here) away.
    EXPECT_TRUE(station.QuietFor(2s));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string told = program.Errors();
    // Searched as one string, so the two messages must follow each other with nothing between
    // them.
    EXPECT_NE(told.find("phtsim: AOS, the satellite is heard\nphtsim: LOS, the satellite is silent\n"),
              std::string::npos)
        << told;
}

TEST(PhtsimProgram, OrbitFliesTheElementsOfAFile)
{
    // Elements whose pass begins 300 seconds from now, flown from the file at a hundred times the pace.
    const std::filesystem::path elements = TestFolder() / "orbit.tle";
    {
        Program writer(
            {"--pass-in", "300", "--write-elements", elements.string(), "--site", "78.2,15.6", "--norad", "12345"});
        // The path is the sign that the elements are on disk. The writer is killed at the end of
        // this block, having served its purpose.
        ASSERT_TRUE(writer.FirstLine().starts_with("/dev/pts/"));
    }
    Program program({"--orbit", elements.string(), "--site", "78.2,15.6", "--sky-speed", "100", "--rate", "20"});
    const std::string path = program.FirstLine();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    StationSide station(path);
    // At a hundred times the pace the 300 s shrink to about 3, so 1.5 s of quiet falls before AOS
    // and the 4 s allowed below reach past it.
    EXPECT_TRUE(station.QuietFor(1500ms));
    const PassHeard pass = ListenThroughPass(station, 1500ms, 4s);
    EXPECT_FALSE(Split(pass.bytes).payloads.empty()) << "nothing heard after AOS";
    EXPECT_GT(pass.seconds, 1);
    EXPECT_LT(pass.seconds, 12) << "the satellite never set";
    EXPECT_TRUE(station.QuietFor(2s));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

TEST(PhtsimProgram, RefusesElementsItCannotFly)
{
    const std::filesystem::path folder = TestFolder();
    {
        // The block closes the stream, which puts the text on disk before phtsim reads it. At
        // 1.0027 revolutions a day the period is about 1436 minutes, far above the 225 where the
        // deep-space model begins.
        std::ofstream deep(folder / "deep.tle");
        deep << "1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190\n"
                "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891\n";
    }
    // Three cases use deep.tle and all should end with 2, so only the text shows which refusal
    // came.
    const struct {
        std::vector<std::string> args;
        const char* told;
    } cases[] = {
        {{"--orbit", (folder / "none.tle").string(), "--site", "0,0"}, "does not exist"},
        {{"--orbit", (folder / "deep.tle").string(), "--site", "0,0"}, "deep-space model"},
        {{"--orbit", folder.string(), "--site", "0,0"}, "not a regular file"},
        {{"--orbit", (folder / "deep.tle").string(), "--site", "0,0", "--norad", "5"}, "catalogue number 5."},
        {{"--orbit", (folder / "deep.tle").string(), "--site", "95,0"}, "--site wants"},
        {{"--pass-in", "10", "--write-elements", (folder / "no-folder" / "x.tle").string(), "--site", "0,0"},
         "cannot write"},
    };
    for (const auto& c : cases) {
        Program program(c.args);
        // Arguments wrongly accepted would leave the program running, and Wait would return -1
        // instead of 2.
        EXPECT_EQ(program.Wait(), 2) << c.told;
        const std::string told = program.Errors();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
}

TEST(PhtsimProgram, ExplainsEveryOptionAndRefusesBadOnes)
{
    Program version({"--version"});
    EXPECT_EQ(version.Wait(), 0);
    EXPECT_EQ(version.Output(), PHTSIM_VERSION "\n");

    Program help({"--help"});
    EXPECT_EQ(help.Wait(), 0);
    const std::string text = help.Output();
    for (const char* option :
         {"--link", "--rate", "--noise", "--images", "--seed", "--line-rate", "--replug", "--away", "--orbit", "--site",
          "--pass-in", "--write-elements", "--norad", "--sky-speed", "--version", "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

    // Besides bad values, the list holds options without their partner, such as --replug without
    // --link or --orbit without --site, and options that exclude each other, such as --orbit with
    // --pass-in.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--noise", "4"},
                                               {"--rate", "0"},
                                               {"--rate", "fast"},
                                               {"--seed"},
                                               {"--bogus"},
                                               {"--version=1"},
                                               {"--replug", "5"},
                                               {"--replug", "0", "--link", "/tmp/x"},
                                               {"--away", "1"},
                                               {"--replug", "5", "--away", "-1", "--link", "/tmp/x"},
                                               {"--replug", "5", "--link", "/tmp/x", "--replay", "/tmp/y"},
                                               {"--orbit", "/tmp/x"},
                                               {"--pass-in", "10", "--site", "0,0"},
                                               {"--pass-in", "3601", "--write-elements", "/tmp/x", "--site", "0,0"},
                                               {"--orbit", "/tmp/x", "--pass-in", "1", "--site", "0,0"},
                                               {"--site", "0,0"},
                                               {"--sky-speed", "10"},
                                               {"--orbit", "/tmp/x", "--site", "0,0", "--sky-speed", "0.5"},
                                               {"--orbit", "/tmp/x", "--site", "0,0", "--norad", "100000"}}) {
        Program program(bad);
        EXPECT_EQ(program.Wait(), 2) << bad[0];
        EXPECT_NE(program.Errors().find("phtsim:"), std::string::npos) << bad[0];
    }
}

} // namespace
