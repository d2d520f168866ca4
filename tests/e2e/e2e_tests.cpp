// The built nobrel against phtsim, checked through the files it writes.
#include "phtsim/frames.h"
#include "phtsim/terminal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cctype>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Each test gets its own temporary home and pty. It writes the settings, starts the real program
// on them, sends frames through m_pht and then judges the log file, the only thing read back in
// the telemetry tests.
class Station : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // QFile creates files but not folders, so the settings folder has to exist before
        // WriteSettings opens a file in it.
        QDir().mkpath(m_home.filePath("TAVRIK-1"));
        m_log = m_home.filePath("pass.tlm");
    }
    void TearDown() override { Stop(); }

    void WriteSettings(const std::string& port, const std::string& callsign = "N0CALL", int offset = 6)
    {
        QFile f(m_home.filePath("TAVRIK-1/Nobrel.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string text = "[Communications]\nPort=" + port +
                                 "\nDCBBaudRate=38400\nfBinary=1\nfParity=0\nfOutxCtsFlow=0\nfOutxDsrFlow=0\n"
                                 "fDsrSensitivity=0\nfTXContinueOnXoff=0\nfOutX=0\nfInX=0\nfErrorChar=0\n"
                                 "fAbortOnError=0\nfRtsControl=1\n[User]\nCallSign=" +
                                 callsign + "\nUTCOffset=" + std::to_string(offset) + "\n";
        f.write(text.c_str());
    }
    void Start(QStringList args)
    {
        // The program inherits the environment except for two entries: its settings are looked up
        // in the temporary home, not the user's own, and its windows need no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_nobrel.setProcessEnvironment(env);
        m_nobrel.setWorkingDirectory(m_home.path());
        m_nobrel.start(NOBREL_EXE, args);
        // A failed assertion leaves only this function, so the test that called Start would still
        // carry on.
        ASSERT_TRUE(m_nobrel.waitForStarted(10'000));
    }
    void Stop()
    {
        // Makes a second call harmless: tests stop the program themselves to read a finished log,
        // and TearDown then calls this again.
        if (m_nobrel.state() == QProcess::NotRunning)
            return;
        m_nobrel.terminate();
        // The program gets 5 s to end by itself after the polite request. Only then is it killed,
        // so that it cannot outlive the test.
        if (!m_nobrel.waitForFinished(5'000)) {
            m_nobrel.kill();
            m_nobrel.waitForFinished(5'000);
        }
    }
    std::string Log() const
    {
        QFile f(m_log);
        // A log that does not exist yet reads as empty, which lets WaitForLines poll before the
        // program has created it.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Waits until the log holds this many line ends.
    bool WaitForLines(long n, std::chrono::seconds timeout = 15s)
    {
        // The file is read afresh every 50 ms. The header counts as one line end, so waiting for 2
        // means the header and one line of data.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            const std::string log = Log();
            if (std::count(log.begin(), log.end(), '\n') >= n)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    QTemporaryDir m_home;
    QString m_log;
    QProcess m_nobrel;
    phtsim::Terminal m_pht;
};

const char kHeader[] = "Month, Day, Year, Hour, Minute, Second, Main Voltage, Main Current, Amps In Bat, +X, -X, +Y, "
                       "-Y, +Z, Battery 1 Temp, Battery 2 Temp, CDC DC/DC Temp, Mode-L DC/DC Temp, EMP Temp, "
                       "MB DC/DC Temp, Deployer 1 Temp, Deployer 2 Temp, Mode-L Power Amp Temp, CDS Boot, "
                       "KORVEX Boot, Images, Reset Count, Mode-L State, Mode-A State, KORVEX State, Cameras State, "
                       "Deployer State, Panel State, UpDays, UpHours, UpMinutes, UpSeconds, CallSign\n ";

// A line without its six clock columns.
std::string Values(const std::string& line)
{
    std::size_t at = 0;
    // Each pass moves just beyond the next separator. In "12, 22, 2026, 3, 14, 5, 7421, 312" six
    // passes leave "7421, 312". The line must hold at least six separators.
    for (int i = 0; i < 6; ++i)
        at = line.find(", ", at) + 2;
    return line.substr(at);
}

} // namespace

TEST_F(Station, LogsTheTelemetryItReceivesByteForByte)
{
    WriteSettings(m_pht.SlavePath());
    Start({"--log", m_log});
    std::this_thread::sleep_for(1500ms); // the window is up and the reader runs
    m_pht.Send(phtsim::UptimeFrame(std::string("012:04:33:51")));
    m_pht.Send(phtsim::MainVoltageFrame(7421));
    m_pht.Send(phtsim::MainCurrentFrame(312));
    m_pht.Send(phtsim::AmpsInBatteriesFrame(-120));
    m_pht.Send(phtsim::SunSensorsFrame({41, 0, 17, 3, 58}));
    m_pht.Send(phtsim::TemperaturesFrame({21, 22, 18, 25, 19, 20, 15, 16, 99, -10}));
    m_pht.Send(phtsim::CdsBootFrame(2));
    m_pht.Send(phtsim::KorvexBootFrame(1));
    m_pht.Send(phtsim::ImagesAvailableFrame(246));
    m_pht.Send(phtsim::ResetCountFrame(3));
    m_pht.Send(phtsim::ModeLStateFrame(1));
    m_pht.Send(phtsim::KorvexStateFrame(1));
    m_pht.Send(phtsim::CamerasStateFrame(1));
    m_pht.Send(phtsim::PanelStateFrame(1));
    ASSERT_TRUE(WaitForLines(2));
    std::this_thread::sleep_for(1500ms); // the last frames' tick
    Stop();

    const std::string log = Log();
    ASSERT_EQ(log.rfind(kHeader, 0), 0u) << log;
    // The log ends with a line end, so the search begins one character before it and finds the end
    // of the line above; what follows that is the last line.
    const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    // Columns whose frame was never sent stay 0, as the Mode-A and deployer states do here. The
    // ninth temperature sent, 99, is not logged, and -10 takes the column after 16.
    EXPECT_EQ(Values(last), "7421, 312, -120, 41, 0, 17, 3, 58, 21, 22, 18, 25, 19, 20, 15, 16, -10, 2, 1, 246, 3, "
                            "1, 0, 1, 1, 0, 1, 012, 04, 33, 51, N0CALL\n");
    // The header's "\n " leaves the first line beginning with a space, then the month.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(log[sizeof kHeader - 1])));
}

TEST_F(Station, ASecondRunAppendsASecondHeader)
{
    for (int run = 0; run < 2; ++run) {
        WriteSettings(m_pht.SlavePath());
        Start({"--log", m_log});
        std::this_thread::sleep_for(1000ms);
        m_pht.Send(phtsim::MainVoltageFrame(7000 + run));
        // Each run adds two line ends, one for its header and one for its data: the first run
        // waits for 2, the second for 4.
        ASSERT_TRUE(WaitForLines(2 * run + 2));
        Stop();
    }
    const std::string log = Log();
    std::size_t headers = 0;
    for (std::size_t at = log.find("Month, Day"); at != std::string::npos; at = log.find("Month, Day", at + 1))
        ++headers;
    EXPECT_EQ(headers, 2u);
    EXPECT_NE(log.find(", 7000, "), std::string::npos);
    // Both values must be present and in the order of the runs, which shows that the second run
    // added to the log instead of replacing it.
    EXPECT_LT(log.find(", 7000, "), log.find(", 7001, "));
}

TEST_F(Station, VersionAndHelp)
{
    // No settings are written and no port is named: both options must print their answer and exit
    // by themselves. The wait for the exit also frees m_nobrel for the second start.
    Start({"--version"});
    ASSERT_TRUE(m_nobrel.waitForFinished(10'000));
    EXPECT_EQ(m_nobrel.readAllStandardOutput().toStdString(), "1.0.0.1\n");
    Start({"--help"});
    ASSERT_TRUE(m_nobrel.waitForFinished(10'000));
    EXPECT_NE(m_nobrel.readAllStandardOutput().indexOf("--print"), -1);
}
