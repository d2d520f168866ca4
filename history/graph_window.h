// Telemetry graphs: ticked quantities over time on one shared UTC time axis,
// a value axis per unit, from this run's history or from a log file; zoom, pan, PNG and CSV.
#pragma once

#include "quantity_limits.h"
#include "telemetry_history.h"

#include <QMainWindow>
#include <QPointer>

#include <vector>

class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QListWidget;
class QValueAxis;

namespace nobrel::history {

// The time axis labels in the viewer's local time, so a UTC time is plotted
// where its wall-clock reading would fall locally: the labels then read UTC.
qreal ChartTime(const QDateTime& utc);

class GraphWindow : public QMainWindow {
    Q_OBJECT

public:
    // The live history must outlive the window or be deleted as a QObject.
    GraphWindow(TelemetryHistory* pLive, const LimitsTable& limits, QWidget* parent = nullptr);
    ~GraphWindow() override;

    // Shows the file's samples instead of the live ones; false, with the
    // reason in the status text, when it cannot be read.
    bool OpenLog(const QString& strPath);
    void ShowLive();
    bool IsLive() const { return m_pSource != &m_file; }
    const TelemetryHistory& Source() const { return *m_pSource; }

    void SetLimits(const LimitsTable& limits);
    void SetTicked(int nQuantity, bool bTicked);
    std::vector<int> Ticked() const;

    bool SavePng(const QString& strPath) const;
    // The ticked quantities of every sample shown, whatever the zoom.
    bool ExportCsv(const QString& strPath) const;

    QString StatusText() const;
    QChart* Chart() const { return m_pChart; }
    QChartView* View() const { return m_pView; }
    // Nothing unless the quantity is ticked.
    QLineSeries* Series(int nQuantity) const;
    // The shaded ranges; only while exactly one quantity with limits is ticked.
    const std::vector<QAreaSeries*>& Bands() const { return m_bands; }
    // Whether the axes follow the data; a zoom or pan by the user stops it
    // until the zoom is reset.
    bool IsFollowing() const { return m_bFollow; }
    void ResetZoom();

signals:
    // The limits dialog ended with OK; the window already shows the new ranges.
    void LimitsEdited(const nobrel::history::LimitsTable& limits);

private:
    void BuildMenus();
    void BuildQuantityList();
    void Rebuild();
    // One value axis per unit among the ticked quantities, the first on the left.
    void BuildValueAxes(const std::vector<int>& ticked);
    void AddBands(int nQuantity);
    void OnLiveAppended();
    void OnLiveReset();
    void FitAxes();
    void ClipBands();
    void OnUserView();
    // Finer labels the closer the zoom.
    void ShowTimeFormat();
    void AskOpenLog();
    void AskSavePng();
    void AskExportCsv();
    void EditLimits();

    QPointer<TelemetryHistory> m_pLive;
    TelemetryHistory m_file;
    TelemetryHistory m_none; // stands in when the live history is gone
    const TelemetryHistory* m_pSource;
    LimitsTable m_limits;
    std::array<QLineSeries*, kQuantityCount> m_series{};
    std::vector<QValueAxis*> m_valueAxes;               // the first is m_pValueAxis
    std::array<std::size_t, kQuantityCount> m_axisOf{}; // index into m_valueAxes
    std::vector<QAreaSeries*> m_bands;
    std::vector<Band> m_bandRanges;
    bool m_bFollow = true;
    bool m_bFitting = false; // our own range changes are no user zoom
    QString m_strFileStatus;

    QListWidget* m_pList;
    QChart* m_pChart;
    QChartView* m_pView;
    QDateTimeAxis* m_pTimeAxis;
    QValueAxis* m_pValueAxis;
    QLabel* m_pStatus;
};

} // namespace nobrel::history
