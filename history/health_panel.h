// The health panel: each quantity's latest value in the colour of its limits
// (or marked suspect when it lies outside its plausible range), and since
// when it has had that colour; above them the Link section, rows of a label
// and a value that its owner gives. Meant for a dock beside the view. Values
// that came longer than kStaleSeconds ago are greyed, with the time they are
// of above them. The Pass section, when the owner gives a sky, tells where
// the satellite is (in a pass, or when the next one comes) and how old its
// elements are.
#pragma once

#include "quantity_limits.h"
#include "sky_passes.h"
#include "telemetry_history.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPalette;
class QTreeWidget;

namespace nobrel::history {

struct HealthState {
    Level level = Level::Unknown;
    double value = std::numeric_limits<double>::quiet_NaN();
    std::optional<std::int64_t> since; // UTC of the sample at which the level last changed
};

// Follows the levels sample by sample.
class HealthTracker {
public:
    void Reset() { m_states = {}; }
    void Update(const TlmSample& sample, const LimitsTable& limits);
    const HealthState& State(int nQuantity) const { return m_states.at(static_cast<std::size_t>(nQuantity)); }

private:
    std::array<HealthState, kQuantityCount> m_states;
};

class HealthPanel : public QWidget {
public:
    // Seconds since 1970-01-01 UTC, now.
    using Clock = std::function<std::int64_t()>;
    static constexpr int kStaleSeconds = 30;

    // Follows the history as it grows; it must outlive the panel or be deleted
    // as a QObject, which the panel notices.
    HealthPanel(TelemetryHistory* pHistory, const LimitsTable& limits, QWidget* parent = nullptr);

    // New limits recolour everything, and the since-times are worked out again
    // from the samples still held.
    void SetLimits(const LimitsTable& limits);

    // The Link section: one row per pair, in order; hidden while there are none.
    void SetLinkRows(const std::vector<std::pair<QString, QString>>& rows);

    // The Pass section: the sky, or none with the reason in note as the
    // station words it ("no elements: ..."); with a sky, note holds further
    // warnings (a failed fetch), one a line. No sky and no note: hidden.
    void SetSky(std::optional<orbit::Sky> sky, const QString& note = {});

    // The clock that dates arrivals and ages them (the system's by default).
    void SetClock(Clock clock);
    // Ages the values anew: once a second while nothing comes.
    void Refresh();

    const HealthState& State(int nQuantity) const { return m_tracker.State(nQuantity); }
    // "as of 14:02:11Z (3 min ago)" while the values are stale, else hidden.
    QLabel* AgeLabel() const { return m_pAge; }
    QTreeWidget* List() const { return m_pList; }
    QTreeWidget* LinkList() const { return m_pLink; }
    QTreeWidget* PassList() const { return m_pPass; }
    // The background for a level on a light desktop (bDark false) or a dark
    // one, and the text drawn on it; invalid (the palette's) for Unknown.
    static QColor Colour(Level level, bool bDark = false);
    static QColor TextColour(Level level, bool bDark = false);
    // Whether the palette's text sits on a dark background.
    static bool IsDark(const QPalette& palette);

protected:
    void changeEvent(QEvent* e) override;

private:
    void Rescan();
    void OnAppended();
    void ShowAll();
    bool Stale() const;
    QString AsOf() const;
    void ShowPass();

    QPointer<TelemetryHistory> m_pHistory;
    LimitsTable m_limits;
    HealthTracker m_tracker;
    Clock m_clock;
    std::optional<std::int64_t> m_heard; // when the latest sample came, by m_clock
    QTreeWidget* m_pLink;
    QTreeWidget* m_pPass;
    SkyPasses m_sky;
    QString m_strSkyNote;
    QLabel* m_pAge;
    QTreeWidget* m_pList;
};

} // namespace nobrel::history
