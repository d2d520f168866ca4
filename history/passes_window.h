// View > Passes: the next 24 hours of passes over the station in a table
// (times in UTC) and the sky plot of the pass under way or the next one,
// with the satellite's place moved once a second while the window is shown.
#pragma once

#include "sky_passes.h"
#include "sky_plot.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QTableWidget;

namespace nobrel::history {

class PassesWindow : public QWidget {
public:
    using Clock = std::function<std::int64_t()>; // seconds since 1970-01-01 UTC, now
    static constexpr double kTableSeconds = 86400;
    enum Column { kAos, kTca, kLos, kMaxElevation, kAosAzimuth, kLosAzimuth, kDuration, kColumnCount };

    explicit PassesWindow(QWidget* parent = nullptr);

    // The sky, or none with the reason in note ("no elements: ..."); with a
    // sky, note is a further warning (a failed fetch).
    void SetSky(std::optional<orbit::Sky> sky, const QString& note = {});
    void SetClock(Clock clock);
    // The table, the plot and the line above them as of now.
    void Refresh();

    QTableWidget* Table() const { return m_pTable; }
    SkyPlot* Plot() const { return m_pPlot; }
    QLabel* StateLabel() const { return m_pState; }
    bool Ticking() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FillTable(const std::vector<orbit::Pass>& passes);

    SkyPasses m_sky;
    QString m_strNote;
    Clock m_clock;
    QTimer m_timer;
    QLabel* m_pState;
    QTableWidget* m_pTable;
    SkyPlot* m_pPlot;
    std::vector<orbit::Pass> m_shown;
};

} // namespace nobrel::history
