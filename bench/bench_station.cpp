/*
 * Runs a station core over a pseudo-terminal and reads the clocks the benchmarks time it with. A
 * BenchApp must exist before a Station, which takes its home folder and profile store from it. The
 * core's reader then posts to the consumer's window, and the consumer calls back into the core.
 */
#include "bench_station.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <ctime>
#include <sys/resource.h>

namespace nobrel::bench {

BenchApp::BenchApp() : CWinApp("Nobrel")
{
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    // QFile creates no folders, so the one Station writes Nobrel.conf into must exist first.
    QDir().mkpath(m_home.filePath("TAVRIK-1"));
    SetRegistryKey("TAVRIK-1");
}

Consumer::Consumer(CStationCore& core) : m_core(core), m_hWnd(nobrel::platform::RegisterMessageSink(this)) {}

Consumer::~Consumer()
{
    nobrel::platform::UnregisterMessageSink(m_hWnd);
}

LRESULT Consumer::OnPostedMessage(UINT message, WPARAM, LPARAM)
{
    if (message == WM_DOWNLINK_TELEMETRY)
        m_core.OnDownlinkTelemetry();
    else if (message == WM_DOWNLINK_RAW)
        m_core.OnDownlinkRaw();
    else
        return 0;
    // Counted after the core has decoded, so a benchmark waiting on the count also waits for the
    // decoding.
    ++m_nHandoffs;
    return 0;
}

Station::Station()
{
    const QString home = static_cast<BenchApp*>(AfxGetApp())->Home();
    QFile f(home + "/TAVRIK-1/Nobrel.conf");
    if (f.open(QIODevice::WriteOnly))
        f.write(("[Communications]\nPort=" + m_pht.SlavePath() +
                 "\nDCBLength=28\nDCBBaudRate=38400\nfBinary=1\nfParity=0\nfOutxCtsFlow=0\nfOutxDsrFlow=0\n"
                 "fDtrControl=1\nfDsrSensitivity=0\nfTXContinueOnXoff=0\nfOutX=0\nfInX=0\nfErrorChar=0\nfNull=0\n"
                 "fRtsControl=1\nfAbortOnError=0\nXonLim=2048\nXoffLim=512\nByteSize=8\nParity=0\nStopBits=0\n"
                 "XonChar=17\nXoffChar=19\nErrorChar=0\nEofChar=0\nEvtChar=0\n")
                    .c_str());
    // Closing flushes the buffered text to the file before the core gets the profile store.
    f.close();
    m_pCore = std::make_unique<CStationCore>(AfxGetApp()->GetProfileStore(), nullptr);
    m_consumer = std::make_unique<Consumer>(*m_pCore);
    m_pCore->StartReader(m_consumer->Window());
}

Station::~Station()
{
    // Members are destroyed in reverse order, the consumer first, so the core closes while its
    // window is still registered.
    m_pCore->Close();
}

// Leaves out work done on other threads, which ProcessCpuSeconds includes.
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // User 1.6 s and system 0.7 s add as 1 + 1,300,000 microseconds, giving 2.3.
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Only differences between two readings mean anything.
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace nobrel::bench
