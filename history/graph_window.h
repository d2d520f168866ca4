// Telemetry graphs: ticked quantities over time on one shared UTC time axis,
// a value axis per unit, from this run's history or from a log file read in
// the background; zoom, pan, PNG and CSV. A log's samples take the plausible
// ranges of the limits; the live history's are its owner's to set.
#pragma once

#include "job_control.h"
#include "plot_view.h"
#include "quantity_limits.h"
#include "telemetry_history.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace nobrel::history {

class BackgroundJob;

class GraphWindow : public QMainWindow {
    Q_OBJECT

public:
    // The newest lines of a log shown, some 240 MB at most (a year of
    // passes logged once a second is about a million).
    static constexpr std::size_t kFileCapacity = 2'000'000;

    // The live history must outlive the window or be deleted as a QObject.
    GraphWindow(TelemetryHistory* pLive, const LimitsTable& limits, QWidget* parent = nullptr);
    ~GraphWindow() override;

    // Starts reading the file in the background, with its progress and a
    // Cancel button in the status bar, and shows its samples once read. False,
    // with the reason in the status text, when it cannot be opened or while
    // another file is read or a CSV written.
    bool OpenLog(const QString& strPath);
    void ShowLive();
    bool IsLive() const { return !m_pFile; }
    const SampleColumns& Source() const;
    // Reading a log or writing a CSV; Cancel stops either.
    bool IsBusy() const { return m_pJob != nullptr; }
    void Cancel();

    void SetLimits(const LimitsTable& limits);
    // Each pass of the time range shown becomes a shaded band behind the lines.
    void SetSky(std::optional<orbit::Sky> sky) { m_pPlot->SetSky(std::move(sky)); }
    void SetTicked(int nQuantity, bool bTicked);
    std::vector<int> Ticked() const;

    bool SavePng(const QString& strPath) const;
    // Writes the ticked quantities of every sample shown, whatever the zoom,
    // in the background; the status text tells how it ended. False while busy.
    bool ExportCsv(const QString& strPath);

    QString StatusText() const;
    PlotView* Plot() const { return m_pPlot; }
    QProgressBar* Progress() const { return m_pProgress; }
    // The shaded ranges of a ticked quantity with limits; none for any other.
    std::vector<Band> Bands(int nQuantity) const;
    // Whether the axes follow the data; a zoom or pan by the user stops it
    // until the zoom is reset.
    bool IsFollowing() const { return m_pPlot->IsFollowing(); }
    void ResetZoom() { m_pPlot->ResetZoom(); }

signals:
    // The limits dialog ended with OK; the window already shows the new ranges.
    void LimitsEdited(const nobrel::history::LimitsTable& limits);
    // A read or an export ended, however.
    void JobEnded();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildMenus();
    void BuildQuantityList();
    void Rebuild();
    void ShowSourceStatus();
    void OnLiveAppended();
    void OnLiveReset();
    void StartJob(std::function<void(JobControl&)> work, std::function<void(const BackgroundJob&)> done,
                  const QString& strStatus);
    void PollJob();
    void EndJob();
    void AskOpenLog();
    void AskSavePng();
    void AskExportCsv();
    void EditLimits();

    QPointer<TelemetryHistory> m_pLive;
    SampleColumns m_none{1};                // stands in when the live history is gone
    std::shared_ptr<SampleColumns> m_pFile; // the log shown, if any
    LimitsTable m_limits;
    QString m_strFileStatus;

    std::unique_ptr<BackgroundJob> m_pJob;
    std::function<void(const BackgroundJob&)> m_jobDone;
    bool m_bLoading = false;
    QTimer m_jobTimer;

    QListWidget* m_pList;
    PlotView* m_pPlot;
    QLabel* m_pStatus;
    QProgressBar* m_pProgress;
    QPushButton* m_pCancel;
    std::vector<QAction*> m_jobBlocked; // greyed while a job runs
};

} // namespace nobrel::history
