/*
 * Runs a Terminal against a station end opened on its slave path and checks the line itself:
 * scripts and queued sends, the record of received bytes, hang-up, a line with no station, and the
 * link to the slave. Since the line is served by its own thread, the tests use WaitIdle,
 * WaitForReceived or timed reads to let it catch up before they judge its state.
 */
#include "phtsim/terminal.h"
#include "station_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace phtsim;
using phtsim_test::StationSide;
using namespace std::chrono_literals;

// Gives a folder named after the running test, so it must be called from inside one. The folder is
// not emptied, and files from an earlier run may still be there.
std::filesystem::path TestFolder()
{
    const char* env = std::getenv("NOBREL_TEST_TMP");
    std::filesystem::path folder = env ? env : std::filesystem::temp_directory_path() / "phtsim_tests";
    folder /= ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
    return folder;
}

// Sums user and system time over all threads of the process, which lets the test thread see the
// work of the line thread.
std::chrono::microseconds CpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto tv = [](timeval t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return tv(usage.ru_utime) + tv(usage.ru_stime);
}

class LineTest : public ::testing::Test {
protected:
    Terminal pht;
    StationSide station{pht.SlavePath()};
};

TEST_F(LineTest, ScriptPlaysInOrderAndHoldsItsPause)
{
    const Bytes first = MainVoltageFrame(7421);
    Script script;
    script.Send(first)
        .Pause(300ms)
        .Send(UptimeFrame(3723s))
        .Noise(40, 7, true)
        .Cut(SunSensorsFrame({1, 2, 3, 4, 5}), 9);
    // All bytes of the script without its pauses. It supplies the expected noise and cut frame, so
    // the test need not know them.
    const Bytes all = script.Flatten();
    pht.Play(script);

    EXPECT_EQ(station.Read(first.size()), first);
    // Half of the 300 ms pause, which leaves slack for time lost since the first read.
    EXPECT_TRUE(station.QuietFor(150ms)) << "the rest came before its pause was over";
    EXPECT_EQ(station.Read(all.size() - first.size()), Bytes(all.begin() + first.size(), all.end()));
    EXPECT_TRUE(pht.WaitIdle(2s));
    EXPECT_EQ(pht.BytesWritten(), all.size());
    EXPECT_EQ(pht.PendingBytes(), 0u);
}

TEST_F(LineTest, SendsQueueBehindAPlayingScriptAndStopPlayDropsThem)
{
    // The long pause holds back {2}, and the separate {3} queues behind it: two bytes pending.
    // Neither may appear after StopPlay.
    pht.Play(Script().Send({1}).Pause(10s).Send({2}));
    pht.Send({3});
    EXPECT_EQ(station.Read(1), Bytes{1});
    EXPECT_FALSE(pht.WaitIdle(50ms));
    EXPECT_EQ(pht.PendingBytes(), 2u);
    pht.StopPlay();
    EXPECT_TRUE(pht.WaitIdle(1s));
    EXPECT_TRUE(station.QuietFor(100ms));
    // Stopping empties the queue but must leave the line usable.
    pht.Send({4});
    EXPECT_EQ(station.Read(1), Bytes{4});
}

TEST(ScriptNoise, IsRepeatableAndCanSpareTheLeadBytes)
{
    const Bytes spared = Script().Noise(4000, 11, true).Flatten();
    ASSERT_EQ(spared.size(), 4000u);
    EXPECT_EQ(std::count(spared.begin(), spared.end(), kTelemetryLead), 0);
    EXPECT_EQ(std::count(spared.begin(), spared.end(), kUptimeLead), 0);
    EXPECT_EQ(spared, Script().Noise(4000, 11, true).Flatten());

    // Evenly spread noise would hold each byte value some 16 times in 4000, so a lead byte is to
    // be expected once it is not spared. Another seed, 12 for 11, must give other bytes.
    const Bytes any = Script().Noise(4000, 11).Flatten();
    EXPECT_GT(std::count(any.begin(), any.end(), kTelemetryLead), 0);
    EXPECT_NE(any, Script().Noise(4000, 12).Flatten());
}

TEST_F(LineTest, RecordsEveryByteTheStationSendsInOrder)
{
    // kDownloadRequest is left out because it would open an exchange. Control characters stay in,
    // so a line that is not raw would show up as missing or changed bytes.
    Bytes sent;
    for (int b = 0; b < 256; ++b)
        if (b != kDownloadRequest)
            sent.push_back(static_cast<std::uint8_t>(b));
    station.Write(Bytes(sent.begin(), sent.begin() + 100));
    station.Write(Bytes(sent.begin() + 100, sent.end()));

    ASSERT_TRUE(pht.WaitForReceived(sent.size(), 2s));
    EXPECT_EQ(pht.Received(), sent);
    EXPECT_FALSE(pht.ExchangeActive());

    pht.ClearReceived();
    EXPECT_TRUE(pht.Received().empty());
    station.Write({0x20, 0x00, 0x20});
    EXPECT_TRUE(pht.WaitForReceived([](const Bytes& got) { return got.size() == 3 && got[2] == 0x20; }, 2s));
    // Only three bytes are recorded, so waiting for four must time out.
    EXPECT_FALSE(pht.WaitForReceived(4, 50ms));
}

TEST_F(LineTest, ClosingTheLineHangsUpTheStation)
{
    pht.CloseLine();
    EXPECT_FALSE(pht.LineOpen());
    pollfd p{station.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_NE(p.revents & POLLHUP, 0);
    std::uint8_t b = 0;
    // After the hang-up a read may report end of file or EIO; both are accepted.
    const ssize_t n = ::read(station.Fd(), &b, 1);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO)) << n << " " << errno;

    pht.Send({1, 2, 3}); // dropped, not queued
    EXPECT_TRUE(pht.WaitIdle(100ms));
    EXPECT_EQ(pht.BytesWritten(), 0u);
}

TEST_F(LineTest, WaitsQuietlyWhileNoStationHasTheLineOpen)
{
    station.Close();
    const auto cpu_before = CpuTime();
    std::this_thread::sleep_for(400ms);
    // With the slave closed, polling the master can return at once with a hang-up. A loop that
    // only polls would then use close to 400 ms of processor time here.
    EXPECT_LT(CpuTime() - cpu_before, 150ms) << "the line thread spins while the slave is closed";

    // Sent while nobody has the line open; the frame must be kept for the next station that opens
    // it.
    pht.Send(ResetCountFrame(3));
    StationSide again(pht.SlavePath());
    EXPECT_EQ(again.Read(5), ResetCountFrame(3));
    again.Write({0x20});
    EXPECT_TRUE(pht.WaitForReceived(1, 2s)) << "recording did not resume after the station came back";
}

TEST(TerminalLink, PointsAtTheSlaveUntilDestroyedAndReplacesAStaleLink)
{
    const std::filesystem::path link = TestFolder() / "pht";
    // A link left by an interrupted run would make create_symlink fail.
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/nonexistent/stale", link);
    {
        Terminal pht;
        pht.Link(link);
        EXPECT_EQ(std::filesystem::read_symlink(link), pht.SlavePath());
        StationSide station(link.string());
        pht.Send({0x42});
        EXPECT_EQ(station.Read(1), Bytes{0x42});
    }
    // symlink_status looks at the link itself. Following it would report a dangling link as absent
    // and hide one left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(TerminalLink, RefusesToReplaceARegularFile)
{
    const std::filesystem::path file = TestFolder() / "taken";
    {
        std::ofstream(file) << "keep";
    }
    Terminal pht;
    // The file must outlast the failed call, so the throw alone is not enough.
    EXPECT_THROW(pht.Link(file), std::filesystem::filesystem_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

} // namespace
