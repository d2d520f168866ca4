// The unattended station under a service manager, played by the test: the
// notification socket systemd would give it, READY, STATUS and the watchdog,
// a reader held up on purpose (stopped alone, by ptrace) ending the watchdog
// while the rest goes on, and STOPPING at SIGTERM.
#include "notify_socket.h"
#include "station_process.h"

#include "phtsim/frames.h"
#include "phtsim/terminal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

using namespace e2e;

namespace {

// The station's reader thread, by its name.
pid_t ReaderThread(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "nobrel-reader")
            return tid.toInt();
    }
    return 0;
}

} // namespace

TEST(Service, TellsReadyItsStatusAndThatItLivesUntilItsReaderIsHeldUp)
{
    StationHome home;
    phtsim::Terminal pht;
    home.WriteSettings(pht.SlavePath());
    NotifySocket notify(home.Path("notify"));
    Program station;
    station.StartNobrel(home, {"--headless", "--log", QString::fromStdString(home.Path("pass.tlm"))},
                        {QString::fromStdString("NOTIFY_SOCKET=" + home.Path("notify")), "WATCHDOG_USEC=30000000"});
    ASSERT_TRUE(WaitFor([&] { return notify.Count("READY=1") == 1; })) << station.Err();
    ASSERT_TRUE(WaitFor([&] { return notify.Count("WATCHDOG=1") >= 2; })) << station.Err();
    EXPECT_GE(notify.Count("STATUS=nobrel: 0 frames, last update none, 0 log lines, line "), 1u);

    // The reader alone stopped: the once-a-second tick goes on, the watchdog
    // stops once the reader has not come round for ten seconds.
    const pid_t reader = ReaderThread(station.Pid());
    ASSERT_NE(reader, 0);
    if (::ptrace(PTRACE_SEIZE, reader, nullptr, nullptr) != 0)
        GTEST_SKIP() << "the reader thread cannot be held here: " << std::strerror(errno);
    ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, reader, nullptr, nullptr), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, __WALL), reader);
    const auto held = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(13));
    EXPECT_EQ(notify.Count("WATCHDOG=1", held + std::chrono::seconds(11)), 0u);
    EXPECT_GE(notify.Count("WATCHDOG=1", held), 1u); // it went on for a while
    ::ptrace(PTRACE_DETACH, reader, nullptr, nullptr);
    const auto released = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return notify.Count("WATCHDOG=1", released) >= 1; })) << station.Err();

    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    EXPECT_EQ(station.ExitCode(), 0) << station.Err();
    EXPECT_EQ(notify.Count("STOPPING=1"), 1u);
}

// Without a manager's socket nothing is sent, and the station runs as ever.
TEST(Service, WithoutAManagerSendsNothing)
{
    StationHome home;
    phtsim::Terminal pht;
    home.WriteSettings(pht.SlavePath());
    NotifySocket notify(home.Path("notify"));
    Program station;
    station.StartNobrel(home, {"--headless", "--status-interval", "1"});
    ASSERT_TRUE(station.WaitForOut([](const std::string& out) { return out.find("nobrel: ") != out.npos; }));
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    EXPECT_TRUE(notify.Messages().empty());
}

// [Station] MetricsFile: the station's figures in the Prometheus text format,
// whole at every write, that promtool takes; a frame heard is counted there.
TEST(Service, KeepsItsFiguresInTheMetricsFile)
{
    StationHome home;
    phtsim::Terminal pht;
    const std::string metrics = home.Path("nobrel.prom");
    home.WriteSettings(pht.SlavePath(), "N0CALL", "[Station]\nMetricsFile=" + metrics + "\n");
    Program station;
    station.StartNobrel(home, {"--headless", "--log", QString::fromStdString(home.Path("pass.tlm"))});
    ASSERT_TRUE(station.WaitForOpen(pht.SlavePath())) << station.Err();
    pht.Send(phtsim::MainVoltageFrame(7421));
    EXPECT_TRUE(WaitFor([&] { return DataLines(ReadText(home.Path("pass.tlm"))).size() == 1; })) << station.Err();
    station.Signal(SIGTERM); // the figures are written once more as it ends
    ASSERT_TRUE(station.WaitForExit());
    const std::string text = ReadText(metrics);
    EXPECT_NE(text.find("# TYPE nobrel_frames_decoded_total counter\nnobrel_frames_decoded_total 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("nobrel_link_up 1\n"), std::string::npos) << text;
    EXPECT_EQ(Promtool(metrics), "") << text;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(metrics + ".tmp")));
}

// A metrics file in a folder that is not there is said once; the station runs on.
TEST(Service, AMetricsFileThatCannotBeWrittenIsSaidOnce)
{
    StationHome home;
    phtsim::Terminal pht;
    home.WriteSettings(pht.SlavePath(), "N0CALL", "[Station]\nMetricsFile=" + home.Path("gone/nobrel.prom") + "\n");
    Program station;
    station.StartNobrel(home, {"--headless", "--status-interval", "1"});
    ASSERT_TRUE(station.WaitForOut([](const std::string& out) { return out.find("nobrel: ") != out.npos; }));
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    EXPECT_EQ(station.ExitCode(), 0);
    const std::string err = station.Err();
    const std::string said = "the metrics file " + home.Path("gone/nobrel.prom") + " cannot be written";
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find(said), err.rfind(said)) << err;
}
