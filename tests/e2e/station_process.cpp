/*
 * Starts the two programs as child processes, gives nobrel a temporary home of its own, and picks
 * apart what they print and write. A test fills a StationHome with settings before StartNobrel,
 * which points the child's config, data and working folders into it; both start calls then go
 * through Start. Output moves from the QProcess into two growing strings through Collect, which
 * the output getters and WaitForExit call. The waits on output and on an open device poll through
 * WaitFor, so they need no running event loop. The free functions at the end cut log text into
 * comparable pieces and check a metrics file.
 */
#include "station_process.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace e2e {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the clock, so it runs at least once even with a zero
        // timeout, and once more after the last sleep.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::string ReadText(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // A file that cannot be opened gives the same empty string as an empty file, so a caller can
    // poll for one that does not exist yet.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

StationHome::StationHome()
{
    EXPECT_TRUE(m_dir.isValid());
    // QFile creates no folders, so WriteSettings could not open its file without this one.
    QDir().mkpath(m_dir.filePath("TAVRIK-1"));
}

std::string StationHome::Path(const std::string& name) const
{
    return m_dir.filePath(QString::fromStdString(name)).toStdString();
}

void StationHome::WriteSettings(const std::string& port, const std::string& callsign, const std::string& extra) const
{
    QFile f(QString::fromStdString(SettingsPath()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    std::string text = "[Communications]\nPort=" + port +
                       "\nDCBBaudRate=38400\nfBinary=1\nfParity=0\nfOutxCtsFlow=0\nfOutxDsrFlow=0\n"
                       "fDsrSensitivity=0\nfTXContinueOnXoff=0\nfOutX=0\nfInX=0\nfErrorChar=0\n"
                       "fAbortOnError=0\nfRtsControl=1\nByteSize=8\nParity=0\nStopBits=0\n";
    // With an empty callsign, the extra text follows straight after the [Communications] keys, so
    // it must open its own section.
    if (!callsign.empty())
        text += "[User]\nCallSign=" + callsign + "\nUTCOffset=0\n";
    f.write((text + extra).c_str());
}

Program::~Program()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

void Program::StartNobrel(const StationHome& home, const QStringList& args, const QStringList& env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.Path("")));
    // The sharing queue too is the station's own.
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home.Path("data")));
    // These go in last, so a test can override any value above or put a display variable back. The
    // split is at the first "=": "A=b=c" sets A to "b=c".
    for (const QString& entry : env)
        environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    m_process.setWorkingDirectory(QString::fromStdString(home.Path("")));
    Start(NOBREL_EXE, args, environment);
}

void Program::StartPhtsim(const QStringList& args)
{
    Start(PHTSIM_EXE, args, QProcessEnvironment::systemEnvironment());
}

void Program::Start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    // Text from an earlier run of the same object must not satisfy a wait on the new one.
    m_out.clear();
    m_err.clear();
    m_process.setProcessEnvironment(env);
    m_process.start(program, args);
    ASSERT_TRUE(m_process.waitForStarted(10'000)) << program.toStdString();
}

void Program::Signal(int number)
{
    // Without a running child the process id is 0, and kill() with 0 would signal the test's own
    // process group.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_process.processId()), number);
}

bool Program::WaitForExit(std::chrono::milliseconds timeout)
{
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    const bool done =
        m_process.state() == QProcess::NotRunning || m_process.waitForFinished(static_cast<int>(timeout.count()));
    Collect();
    return done;
}

int Program::ExitCode() const
{
    // Meaningful only once the program has ended, since the running state is not checked here.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void Program::Collect()
{
    // A zero wait lets QProcess take in what is already in the pipes, as no event loop does it for
    // the tests.
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(0);
    m_out += m_process.readAllStandardOutput().toStdString();
    m_err += m_process.readAllStandardError().toStdString();
}

// The reference is to the member itself, so a later collection changes the text behind it.
const std::string& Program::Out()
{
    Collect();
    return m_out;
}

const std::string& Program::Err()
{
    Collect();
    return m_err;
}

bool Program::WaitForOut(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout)
{
    return WaitFor([&] { return done(Out()); }, timeout);
}

bool Program::WaitForErr(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout)
{
    return WaitFor([&] { return done(Err()); }, timeout);
}

bool Program::WaitForOpen(const std::string& device, std::chrono::milliseconds timeout)
{
    const std::filesystem::path fds = "/proc/" + std::to_string(m_process.processId()) + "/fd";
    // The links under /proc name the real device, so a symlink given as the device must be
    // resolved first. This throws if the device does not exist.
    const std::filesystem::path target = std::filesystem::canonical(device);
    return WaitFor(
        [&] {
            // With an error code, a missing folder lists nothing and an unreadable link compares
            // unequal, so the poll just tries again.
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(fds, error))
                if (std::filesystem::read_symlink(entry.path(), error) == target)
                    return true;
            return false;
        },
        timeout);
}

std::vector<std::string> DataLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Month, Day", 0) == 0)
            continue;
        // Exactly one leading space goes: " 3, 14" becomes "3, 14".
        lines.push_back(line.rfind(' ', 0) == 0 ? line.substr(1) : line);
    }
    return lines;
}

// Steps past six ", " separators: "3, 14, 2026, 16, 9, 9, 74" gives "74". A line with fewer gives
// an empty string.
std::string Values(const std::string& line)
{
    std::size_t at = 0;
    for (int i = 0; i < 6 && at != std::string::npos; ++i)
        at = line.find(", ", at) == std::string::npos ? std::string::npos : line.find(", ", at) + 2;
    return at == std::string::npos ? std::string() : line.substr(at);
}

std::string Promtool(const std::string& path)
{
    QProcess promtool;
    promtool.setStandardInputFile(QString::fromStdString(path));
    promtool.start("promtool", {"check", "metrics"});
    // Also the result when promtool cannot be started, because the wait fails then too.
    if (!promtool.waitForFinished(10'000))
        return "promtool did not end";
    return promtool.exitCode() == 0 ? std::string() : promtool.readAllStandardError().toStdString();
}

} // namespace e2e
