// The built programs run as a person or a service manager runs them: nobrel
// with its own settings and working folder, phtsim from the command line;
// their output collected, checked through what they print and write.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// True once done() holds, polled until the timeout.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);

std::string ReadText(const std::string& path);

// A station's settings folder and working folder in one temporary folder.
class StationHome {
public:
    StationHome();
    std::string Path(const std::string& name) const;
    std::string SettingsPath() const { return Path("TAVRIK-1/Nobrel.conf"); }
    // Complete line settings for the port; a [User] section unless callsign
    // is empty; then the extra text (more sections).
    void WriteSettings(const std::string& port, const std::string& callsign = "N0CALL",
                       const std::string& extra = {}) const;

private:
    QTemporaryDir m_dir;
};

// A program run with its standard output and error kept; killed if still
// running at the end.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // nobrel under home: its settings there, its working folder there, and
    // no display at all (so that only --headless can make it run).
    void StartNobrel(const StationHome& home, const QStringList& args, const QStringList& env = {});
    void StartPhtsim(const QStringList& args);

    void Signal(int number);
    bool WaitForExit(std::chrono::milliseconds timeout = 15s);
    bool Exited() const { return m_process.state() == QProcess::NotRunning; }
    // 0 or above: the exit code; -1: ended by a signal.
    int ExitCode() const;
    qint64 Pid() const { return m_process.processId(); }

    // Everything printed so far.
    const std::string& Out();
    const std::string& Err();
    bool WaitForOut(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout = 15s);
    bool WaitForErr(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout = 15s);
    // True once the program holds the device open (its port to the PHT).
    bool WaitForOpen(const std::string& device, std::chrono::milliseconds timeout = 15s);

private:
    void Start(const QString& program, const QStringList& args, const QProcessEnvironment& env);
    void Collect();

    QProcess m_process;
    std::string m_out;
    std::string m_err;
};

// The log's data lines, each without the space a header leaves before the
// first one and without its "\n".
std::vector<std::string> DataLines(const std::string& log);
// A log line from its seventh column on: what the clock leaves alone.
std::string Values(const std::string& line);
// What promtool says against a metrics file; empty when it takes it.
std::string Promtool(const std::string& path);

} // namespace e2e
