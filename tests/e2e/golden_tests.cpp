// Recorded passes (tests/data/golden/*.cap, captured by nobreld from phtsim's
// living pass) replayed at their recorded pace into nobreld: the log's value
// columns and the samples the graphs read back from that log must be those
// kept beside each capture. Framing, decoding and the log line together: a
// change of one byte of the output shows as a diff.
#include "golden_files.h"
#include "station_process.h"

#include "tlm_reader.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <memory>
#include <sstream>
#include <thread>

using namespace e2e;

namespace {

const char* const kPasses[] = {"clean", "noisy", "replug"};

// Every line of the log, header included, from its seventh column on.
std::string LogValues(const std::string& log)
{
    std::string values;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        values += Values(line.rfind(' ', 0) == 0 ? line.substr(1) : line) + "\n";
    return values;
}

// The samples as the graphs get them: every quantity's value, "-" for none;
// the time is the clock's and is left out.
std::string Samples(const std::string& path)
{
    std::string text;
    const auto stats = nobrel::history::ReadTlmFile(QString::fromStdString(path), [&](const auto& sample) {
        for (int q = 0; q < nobrel::history::kQuantityCount; ++q) {
            const std::int32_t v = sample.values[static_cast<std::size_t>(q)];
            text += (q ? " " : "") + (nobrel::history::HasValue(q, v) ? std::to_string(v) : std::string("-"));
        }
        text += "\n";
    });
    if (!stats)
        return "(the log cannot be read)\n";
    return text + "read " + std::to_string(stats->nSamples) + " samples, " + std::to_string(stats->nHeaders) +
           " headers, " + std::to_string(stats->nSkipped) + " lines skipped\n";
}

std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// One capture played by phtsim into a station of its own.
struct Replay {
    explicit Replay(const std::string& name) : name(name)
    {
        phtsim.StartPhtsim({"--replay", QString::fromStdString(golden::PathOf(name + ".cap")), "--link",
                            QString::fromStdString(home.Path("pht"))});
        if (!phtsim.WaitForOut([](const std::string& out) { return out.ends_with("\n"); }))
            ADD_FAILURE() << name << ": phtsim gave no line: " << phtsim.Err();
        home.WriteSettings(home.Path("pht"));
        nobreld.StartNobrel(home, {"--headless", "--log", QString::fromStdString(LogPath())});
    }
    std::string LogPath() const { return home.Path("pass.tlm"); }
    // Until the replay is over and the log holds as many lines as the
    // golden values (written anew: until the last update has had its line).
    void Finish()
    {
        EXPECT_TRUE(phtsim.WaitForErr([](const std::string& e) { return e.find("replay finished") != e.npos; }, 60s))
            << name << ": " << phtsim.Err();
        if (golden::Writing())
            std::this_thread::sleep_for(2500ms);
        else
            WaitFor([&] {
                return LineCount(ReadText(LogPath())) >= LineCount(ReadText(golden::PathOf(name + ".values")));
            });
        nobreld.Signal(SIGTERM);
        EXPECT_TRUE(nobreld.WaitForExit()) << name;
        EXPECT_EQ(nobreld.ExitCode(), 0) << name << ": " << nobreld.Err();
        phtsim.Signal(SIGTERM);
        EXPECT_TRUE(phtsim.WaitForExit()) << name;
    }

    std::string name;
    StationHome home;
    Program phtsim;
    Program nobreld;
};

// The station logs at most one line a second: updates closer than that
// could share a line on one replay and not on the next.
TEST(GoldenPass, EachCapturesChunksAreFarEnoughApartForALineEach)
{
    for (const char* name : kPasses) {
        std::istringstream in(ReadText(golden::PathOf(std::string(name) + ".cap")));
        std::vector<long long> times;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
                times.push_back(std::stoll(line));
        EXPECT_GE(times.size(), 8u) << name;
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], 1'500'000) << name << ".cap: chunk " << i + 1;
    }
}

TEST(GoldenPass, EachRecordedPassGivesTheLogAndSamplesKeptBesideIt)
{
    // All at once: each replay takes its recorded time.
    std::vector<std::unique_ptr<Replay>> replays;
    for (const char* name : kPasses)
        replays.push_back(std::make_unique<Replay>(name));
    for (const auto& replay : replays) {
        SCOPED_TRACE(replay->name);
        replay->Finish();
        const std::string log = ReadText(replay->LogPath());
        EXPECT_TRUE(golden::Matches(replay->name + ".values", LogValues(log)));
        EXPECT_TRUE(golden::Matches(replay->name + ".samples", Samples(replay->LogPath())));
    }
}

} // namespace
