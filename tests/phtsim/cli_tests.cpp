// The phtsim program as a person runs it: a path on standard output, a
// living pass on the line, a clean end on SIGTERM.
#include "station_side.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using phtsim_test::StationSide;
using namespace std::chrono_literals;

// Runs phtsim with its standard output and error on pipes; killed if left running.
class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        args.insert(args.begin(), PHTSIM_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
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
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0)
            throw std::runtime_error("posix_spawn");
    }
    ~Program()
    {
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
        while (::poll(&p, 1, static_cast<int>(timeout.count())) == 1 && ::read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    static std::string ReadAll(int fd)
    {
        std::string text;
        char chunk[4096];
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
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(10ms);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void Signal(int signal) const { ::kill(pid_, signal); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

struct Heard {
    std::map<int, std::vector<phtsim::Bytes>> payloads; // by kind
    std::vector<std::string> uptimes;
    int strays = 0;
};

// Splits the stream the way the line protocol lays it out.
Heard Split(const phtsim::Bytes& stream)
{
    Heard heard;
    std::size_t i = 0;
    while (i < stream.size()) {
        if (stream[i] == 0x05 && i + 3 <= stream.size()) {
            const std::size_t length = stream[i + 1] | stream[i + 2] << 8;
            if (i + 3 + length > stream.size() || length == 0)
                break;
            heard.payloads[stream[i + 3]].emplace_back(stream.begin() + i + 3, stream.begin() + i + 3 + length);
            i += 3 + length;
        } else if (stream[i] == 0x55 && i + 23 <= stream.size()) {
            const char* text = reinterpret_cast<const char*>(&stream[i + 10]);
            heard.uptimes.emplace_back(text, strnlen(text, 13));
            i += 23;
        } else if (stream[i] == 0x05 || stream[i] == 0x55) {
            break; // cut off by the end of the reading
        } else {
            ++heard.strays;
            ++i;
        }
    }
    return heard;
}

int Seconds(const std::string& uptime)
{
    return std::stoi(uptime.substr(0, 3)) * 86400 + std::stoi(uptime.substr(4, 2)) * 3600 +
           std::stoi(uptime.substr(7, 2)) * 60 + std::stoi(uptime.substr(10, 2));
}

std::int32_t Int32At(const phtsim::Bytes& payload)
{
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
        ASSERT_TRUE(heard.payloads.contains(kind)) << "kind " << kind << " never came";
        for (const phtsim::Bytes& payload : heard.payloads.at(kind))
            EXPECT_EQ(payload.size(), size) << "kind " << kind;
    }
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
            EXPECT_EQ(Seconds(heard.uptimes[i]), Seconds(heard.uptimes[i - 1]) + 1);
        }
    }

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Output(), "") << "more than the one line on standard output";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// True once the station's side of the line has hung up (the device has gone).
bool HungUp(const StationSide& station, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{station.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) == 1 && (p.revents & POLLHUP))
            return true;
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
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
        const auto back = std::chrono::steady_clock::now() + 3s;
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

TEST(PhtsimProgram, ExplainsEveryOptionAndRefusesBadOnes)
{
    Program version({"--version"});
    EXPECT_EQ(version.Wait(), 0);
    EXPECT_EQ(version.Output(), PHTSIM_VERSION "\n");

    Program help({"--help"});
    EXPECT_EQ(help.Wait(), 0);
    const std::string text = help.Output();
    for (const char* option :
         {"--link", "--rate", "--noise", "--images", "--seed", "--line-rate", "--replug", "--away", "--version", "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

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
                                               {"--replug", "5", "--link", "/tmp/x", "--replay", "/tmp/y"}}) {
        Program program(bad);
        EXPECT_EQ(program.Wait(), 2) << bad[0];
        EXPECT_NE(program.Errors().find("phtsim:"), std::string::npos) << bad[0];
    }
}

} // namespace
