// The real application, offscreen, on phtsim's port, with the graphs window
// and the health panel open through a noisy pass whose frames carry every
// value a field can take, and a large log read meanwhile: the log gets a
// line every second, memory stays bounded, the window answers, and File >
// Exit ends it all in time, during a read.
#include "app_fixture.h"

#include "graph_window.h"
#include "log_clock.h"
#include "nobrel_resources.h"
#include "telemetry_log.h"

#include "clock.h"
#include "command_ids.h"

#include "phtsim/frames.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

using namespace nobrel::test;
using namespace std::chrono_literals;
using nobrel::history::GraphWindow;

namespace {

constexpr std::time_t kStart = 1'800'000'000;
constexpr int kPassSeconds = 60;
constexpr int kUpdatesPerSecond = 5;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Instrumented code runs several times slower: the clock at its own pace, so
// that a slow turn of the event loop is not taken for two missing seconds.
constexpr double kClockRate = 1;
constexpr auto kLongestTurn = 1500ms;
#else
// The station's clock runs twice as fast: the pass's minute takes 30 s.
constexpr double kClockRate = 2;
constexpr auto kLongestTurn = 500ms;
#endif
// The address sanitizer also holds freed memory, up to 256 MB, before reusing it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryLimitKb = (400 + 256) * 1024;
#else
constexpr long kMemoryLimitKb = 400 * 1024;
#endif

double ClockSeconds()
{
    return nobrel::platform::ClockNow() - static_cast<double>(kStart);
}

// Noise that frames correctly: any 32-bit value, the extremes and zero most.
class FullRange {
public:
    std::int32_t Next()
    {
        static constexpr std::int32_t kPicks[] = {INT32_MIN, INT32_MAX, 0};
        const std::uint32_t r = m_random();
        return r % 4 < 3 ? kPicks[r % 4] : static_cast<std::int32_t>(m_random());
    }
    std::int8_t Byte() { return static_cast<std::int8_t>(Next()); }

    phtsim::Bytes Frame(int n)
    {
        switch (n % 8) {
        case 0:
            return phtsim::MainVoltageFrame(Next());
        case 1:
            return phtsim::MainCurrentFrame(Next());
        case 2:
            return phtsim::AmpsInBatteriesFrame(Next());
        case 3:
            return phtsim::SunSensorsFrame({Next(), Next(), Next(), Next(), Next()});
        case 4: {
            phtsim::Temperatures t;
            for (auto& c : t)
                c = Byte();
            return phtsim::TemperaturesFrame(t);
        }
        case 5:
            return phtsim::ImagesAvailableFrame(static_cast<std::uint8_t>(Next()));
        case 6:
            return phtsim::UptimeFrame(std::chrono::seconds(static_cast<std::uint32_t>(Next()) % 86'400'000));
        default:
            return phtsim::ResetCountFrame(Byte());
        }
    }

private:
    std::mt19937 m_random{2026};
};

phtsim::Script NoisyPass()
{
    FullRange values;
    phtsim::Script script;
    const auto pause = std::chrono::milliseconds(static_cast<int>(1000 / kUpdatesPerSecond / kClockRate));
    // A little longer than the pass, so that telemetry still comes as the station closes.
    for (int n = 0; n < (kPassSeconds + 30) * kUpdatesPerSecond; ++n)
        script.Noise(static_cast<std::size_t>(5 + n % 40), static_cast<std::uint32_t>(n), /*exclude_leads*/ true)
            .Send(values.Frame(n))
            .Pause(pause);
    return script;
}

// A year's worth of lines in the writer's format, runs overlapping in time.
std::string WriteLargeLog(int nLines)
{
    TelemetryRecord r{};
    std::string block;
    for (int i = 0; i < 1000; ++i) {
        r.nMainVoltage = 7000 + i;
        r.chBattery1Temp = static_cast<std::int8_t>(i % 50);
        block += FormatTelemetryLogLine(r, CTime(kStart - 86400 * 30 + i), 0, "012:04:33:51", "N0CALL").str();
    }
    const std::string path = TempPath("year.tlm");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << kTelemetryLogHeader;
    for (int i = 0; i < nLines / 1000; ++i)
        out << block;
    return path;
}

GraphWindow* Graphs()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* g = dynamic_cast<GraphWindow*>(w))
            return g;
    return nullptr;
}

long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The times of the log's data lines, in seconds (hour column with offset 0).
std::vector<std::int64_t> LineTimes(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path);
    std::vector<std::int64_t> times;
    for (std::string line; std::getline(in, line);) {
        int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
        if (std::sscanf(line.c_str(), " %d, %d, %d, %d, %d, %d", &month, &day, &year, &hour, &minute, &second) != 6)
            continue;
        lines.push_back(line);
        times.push_back(nobrel::history::UtcFromLogClock(year, month, day, hour, minute, second).value_or(0));
    }
    return times;
}

// How long this thread has waited for a processor, by the scheduler's own
// count; nothing where the system does not keep one.
std::chrono::nanoseconds WaitedForProcessor()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    stat >> running >> waiting;
    return std::chrono::nanoseconds(stat ? waiting : 0);
}

std::string LogPath()
{
    return TempPath("noisy.tlm");
}

} // namespace

TEST(NoisyStation, GraphsAndHealthOpenThroughANoisyPassAndALargeRead)
{
    const std::string year = WriteLargeLog(300'000);
    Frame()->FindMenuItem(ID_VIEW_GRAPHS)->trigger();
    GraphWindow* graphs = Graphs();
    ASSERT_NE(graphs, nullptr);
    ASSERT_TRUE(graphs->isVisible());
    for (int q : {nobrel::history::kMainCurrent, nobrel::history::kPlusX, nobrel::history::kBattery1Temp,
                  nobrel::history::kImagesAvailable, nobrel::history::kUptime})
        graphs->SetTicked(q, true);
    auto* health = static_cast<QMainWindow*>(Frame()->GetWidget())->findChild<QDockWidget*>("HealthDock");
    ASSERT_TRUE(health && health->isVisible());

    const double from = ClockSeconds();
    Pht().Play(NoisyPass());
    // The longest the event loop was away: what a person would see as a frozen
    // window. The time the thread stood waiting for a processor on a loaded
    // machine is not the window's doing, so it does not count.
    std::chrono::steady_clock::duration longest{};
    bool opened = false;
    bool shownLive = false;
    while (ClockSeconds() < from + kPassSeconds) {
        // What the user does counts as the window's time too.
        const auto t0 = std::chrono::steady_clock::now();
        const auto waited0 = WaitedForProcessor();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!opened && ClockSeconds() > from + 20)
            opened = graphs->OpenLog(QString::fromStdString(year));
        if (opened && !shownLive && !graphs->IsBusy()) {
            EXPECT_TRUE(graphs->StatusText().startsWith("year.tlm: 300000 samples"))
                << graphs->StatusText().toStdString();
            graphs->ShowLive();
            shownLive = true;
        }
        longest = std::max(longest, std::chrono::steady_clock::now() - t0 - (WaitedForProcessor() - waited0));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(shownLive) << "the large log was not read within the pass";
    EXPECT_LT(longest, kLongestTurn) << std::chrono::duration<double>(longest).count() << " s";

    std::vector<std::string> lines;
    const std::vector<std::int64_t> times = LineTimes(LogPath(), lines);
    ASSERT_GE(times.size(), static_cast<std::size_t>(kPassSeconds - 3));
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LE(times[i] - times[i - 1], 2) << "no line for a while before: " << lines[i];
    for (const std::string& line : lines)
        EXPECT_TRUE(line.ends_with(", N0CALL")) << line;
    EXPECT_GE(graphs->Source().Size(), static_cast<std::size_t>(kPassSeconds - 3));
    const long peak = PeakMemoryKb();
    EXPECT_LT(peak, kMemoryLimitKb) << peak << " kB";

    // File > Exit while the window reads the large log again and telemetry still comes.
    ASSERT_TRUE(graphs->OpenLog(QString::fromStdString(year)));
    const auto exitFrom = std::chrono::steady_clock::now();
    Frame()->FindMenuItem(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(PumpUntil([] { return AfxGetMainWnd() == nullptr; }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - exitFrom, 10s);
    EXPECT_EQ(Graphs(), nullptr);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    QDir().mkpath(QString::fromStdString(TempPath("")));
    QFile::remove(QString::fromStdString(LogPath()));
    RemoveSettings();
    WriteCommSettings(Pht().SlavePath());
    WriteSettings(ReadSettings() + "[Window]\nHealthVisible=1\n");
    nobrel::platform::SetTestClock(kStart, kClockRate);
    const bool started = StartApp([](const nobrel::platform::MessageBoxRequest&) { return IDOK; },
                                  [](CFileDialog& dlg) {
                                      dlg.SetResultPath(LogPath().c_str());
                                      return INT_PTR{IDOK};
                                  });
    return started && Frame() ? RunTestsThenClose() : 2;
}
