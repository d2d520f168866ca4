#include "station_daemon.h"

#include "image_fetch.h"
#include "line_capture.h"
#include "log_file.h"
#include "metrics_file.h"
#include "station_settings.h"
#include "status_line.h"
#include "stop_signals.h"
#include "user_settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

CStationDaemon::CStationDaemon(CProfileStore& store, const CNobrelCommandLineInfo& options)
    : m_store(store), m_options(options), m_sharing(store)
{
}

CStationDaemon::~CStationDaemon()
{
    Stop();
}

int CStationDaemon::Run()
{
    // Before anything opens: a signal that comes during the start ends the station cleanly too.
    // The handler ends a fetch under way at its next cycle boundary.
    nobrel::app::WatchStopSignals(&RequestImageTransferStop, [this] {
        m_notify.Stopping();
        // The last word before the station closes.
        PrintStatus();
        QCoreApplication::quit();
    });
    Start();
    const int nCode = QCoreApplication::exec();
    Stop();
    return nCode;
}

// In the order the window's start-up has them: the capture, the settings,
// sharing, the core with its boxes, the profile's reminder, the log, the reader.
void CStationDaemon::Start()
{
    ApplyStationOptions(m_options);
    const QString strSharingProblem = m_sharing.Start();
    m_hWnd = nobrel::platform::RegisterMessageSink(this);
    m_pCore = std::make_unique<CStationCore>(m_store, &m_sharing);
    UserSettings user;
    user.Load(m_store);
    m_strCallSign = user.strCallSign;
    m_nUtcOffset = user.nUtcOffset;
    if (m_strCallSign == kUnknownCallSign)
        MessageBoxA(nullptr,
                    "Please take a moment to fill in your Callsign and UTC Offset.\nChoose Edit | User Profile.",
                    "Please Enter User Data", MB_OK | MB_ICONEXCLAMATION);
    m_pCore->SetLogFile(m_options.m_strLogFile.IsEmpty() ? CString("Default.tlm") : m_options.m_strLogFile);
    m_pCore->StartReader(m_hWnd);
    TellReadyWhenServing();
    StartAutoFetch();
    if (!strSharingProblem.isEmpty()) {
        const QByteArray text = (QStringLiteral("Frames are not shared: ") + strSharingProblem).toUtf8();
        MessageBoxA(nullptr, text.constData(), "Sharing", MB_OK | MB_ICONEXCLAMATION);
    }
    const double rate = nobrel::platform::ClockRate();
    QObject::connect(&m_tick, &QTimer::timeout, [this] { Tick(); });
    m_tick.start(static_cast<int>(1000 / rate));
    QObject::connect(&m_status, &QTimer::timeout, [this] { PrintStatus(); });
    m_status.start(m_options.m_nStatusSeconds * 1000);
    m_strMetricsFile = CStationSettings::Load(m_store).m_strMetricsFile;
    if (!m_strMetricsFile.IsEmpty()) {
        WriteMetrics();
        QObject::connect(&m_metrics, &QTimer::timeout, [this] { WriteMetrics(); });
        m_metrics.start(static_cast<int>(nobrel::app::kMetricsSeconds * 1000 / rate));
    }
}

void CStationDaemon::StartAutoFetch()
{
    m_pAutoFetch = std::make_unique<CImageAutoFetch>(m_store, m_catalogue);
    if (!m_pAutoFetch->Problem().isEmpty()) {
        const QByteArray text = (m_pAutoFetch->Problem() + QStringLiteral(" Images are not fetched.")).toUtf8();
        MessageBoxA(nullptr, text.constData(), "Image Fetching", MB_OK | MB_ICONEXCLAMATION);
    }
    m_pAutoFetch->SetOnCycle([] { QCoreApplication::processEvents(); });
    m_pAutoFetch->SetOnNews([](const std::string& strNews) {
        std::printf("nobrel: %s\n", strNews.c_str());
        std::fflush(stdout);
    });
}

void CStationDaemon::Tick()
{
    // While a fetch has the port (this tick runs from its cycles): no log
    // line, no reconnect and no second fetch; the status and the watchdog go on.
    if (!m_pAutoFetch->Running()) {
        if (m_pCore->HasNewTelemetry() == 1) {
            m_pCore->ClearNewTelemetry();
            m_pCore->AppendTelemetryLog(m_strCallSign, m_nUtcOffset);
        }
        m_pCore->KeepLineUp(m_hWnd);
        m_sharing.FollowCallsign();
        TellReadyWhenServing();
    }
    m_notify.Status(nobrel::app::StatusLine(StatusFields()));
    // A reader stuck (or a thread of this one stuck) gets the service restarted;
    // a silent satellite does not, as the reader comes round every second.
    if (m_pCore->Link().TurnedWithin(std::chrono::seconds(10)))
        m_notify.Alive();
    // Not from this timer's own slot: a timer does not fire again while its slot
    // runs, and this tick must go on during the fetch.
    QTimer::singleShot(0, &m_tick, [this] { m_pAutoFetch->Tick(*m_pCore, m_hWnd, false); });
}

void CStationDaemon::WriteMetrics()
{
    std::string strWhy;
    const nobrel::app::ImageFigures images{m_pAutoFetch->Fetched(), m_pAutoFetch->BlocksLost()};
    const std::string text = nobrel::app::MetricsText(*m_pCore, m_sharing, images, CTime::GetCurrentTime().GetTime());
    if (nobrel::app::WriteMetricsFile(m_strMetricsFile, text, &strWhy)) {
        m_bMetricsFailing = false;
        return;
    }
    if (std::exchange(m_bMetricsFailing, true))
        return;
    std::fprintf(stderr, "nobrel: the metrics file %s cannot be written (%s); the station runs on\n",
                 m_strMetricsFile.str().c_str(), strWhy.c_str());
}

void CStationDaemon::TellReadyWhenServing()
{
    const CStationLink& link = m_pCore->Link();
    if (CanAppendTo(m_pCore->LogFile()) && (link.State() == LINK_OPEN || link.m_nReconnectSeconds > 0))
        m_notify.Ready();
}

LRESULT CStationDaemon::OnPostedMessage(UINT message, WPARAM, LPARAM)
{
    if (message == WM_DOWNLINK_TELEMETRY)
        m_pCore->OnDownlinkTelemetry();
    else if (message == WM_DOWNLINK_RAW)
        m_pCore->OnDownlinkRaw();
    return 0;
}

std::vector<std::string> CStationDaemon::StatusFields() const
{
    std::vector<std::string> fields = nobrel::app::StatusFields(m_pCore.get(), m_sharing);
    if (m_pAutoFetch && m_pAutoFetch->Running())
        fields.push_back(m_pAutoFetch->StatusText());
    return fields;
}

void CStationDaemon::PrintStatus() const
{
    const std::string line = nobrel::app::StatusLine(StatusFields());
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output is a pipe under a service manager: each line goes out at once.
    std::fflush(stdout);
}

// Changed settings saved, the reader stopped and the port closed, then what
// was handed in for sharing committed to its queue.
void CStationDaemon::Stop()
{
    m_tick.stop();
    m_status.stop();
    m_metrics.stop();
    if (m_pCore && !m_strMetricsFile.IsEmpty())
        WriteMetrics(); // the figures as the station ends
    m_pAutoFetch.reset();
    if (m_pCore) {
        m_pCore->Close();
        m_pCore.reset();
    }
    m_sharing.Stop();
    m_store.Flush(); // what changed is in the file before the program ends
    if (m_hWnd) {
        nobrel::platform::UnregisterMessageSink(m_hWnd);
        m_hWnd = nullptr;
    }
    StopLineCapture();
}
