// The unattended station, nobreld: the station core with no window at all.
// Its reader's hand-offs are taken on the event loop as the view takes them;
// once a second the update is logged, the line kept up and the profile's
// callsign followed, as the window's timers do; frames are shared and the
// line captured as the options and settings say. Message boxes go to
// standard error as "caption: text"; a status line goes to standard output
// every so often and once more when SIGINT or SIGTERM ends it. With
// [Image] AutoFetch=1 the tick fetches images too: the fetch runs the event
// loop once a cycle, so that the tick (with nothing but the status and the
// watchdog while the fetch has the port), the status line and the signals go on.
#pragma once

#include "command_line.h"
#include "image_autofetch.h"
#include "messages.h"
#include "service_notify.h"
#include "station_core.h"
#include "station_sharing.h"

#include <QTimer>

#include <memory>

class CStationDaemon : public nobrel::platform::MessageSink {
public:
    // The store's registry key is set.
    CStationDaemon(CProfileStore& store, const CNobrelCommandLineInfo& options);
    ~CStationDaemon() override;
    CStationDaemon(const CStationDaemon&) = delete;
    CStationDaemon& operator=(const CStationDaemon&) = delete;

    // Builds the station, starts the reader and runs until a signal; the exit code.
    int Run();

    LRESULT OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Start();
    // The view's and the main window's once-a-second work.
    void Tick();
    // The status line's fields, with the fetch under way.
    std::vector<std::string> StatusFields() const;
    void PrintStatus() const;
    // Fetching images by itself, as [Image] AutoFetch says; what stands in the way is said once.
    void StartAutoFetch();
    // Tells the service manager that the station serves once the log can be
    // written and the port is open or being brought back.
    void TellReadyWhenServing();
    // The figures into the metrics file, if one is set; a failure is told once.
    void WriteMetrics();
    void Stop();

    CProfileStore& m_store;
    const CNobrelCommandLineInfo& m_options;
    CStationSharing m_sharing;
    std::unique_ptr<CStationCore> m_pCore;
    CImageCatalogue m_catalogue;
    std::unique_ptr<CImageAutoFetch> m_pAutoFetch;
    HWND m_hWnd = nullptr;
    CString m_strCallSign;
    int m_nUtcOffset = 0;
    CServiceNotify m_notify;
    QTimer m_tick;
    QTimer m_status;
    QTimer m_metrics;
    CString m_strMetricsFile;
    bool m_bMetricsFailing = false;
};
