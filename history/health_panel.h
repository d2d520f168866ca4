// The health panel: each quantity's latest value in the colour of its limits
// (or marked suspect when it lies outside its plausible range), and since
// when it has had that colour; above them the Link section, rows of a label
// and a value that its owner gives. Meant for a dock beside the view.
#pragma once

#include "quantity_limits.h"
#include "telemetry_history.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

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
    // Follows the history as it grows; it must outlive the panel or be deleted
    // as a QObject, which the panel notices.
    HealthPanel(TelemetryHistory* pHistory, const LimitsTable& limits, QWidget* parent = nullptr);

    // New limits recolour everything, and the since-times are worked out again
    // from the samples still held.
    void SetLimits(const LimitsTable& limits);

    // The Link section: one row per pair, in order; hidden while there are none.
    void SetLinkRows(const std::vector<std::pair<QString, QString>>& rows);

    const HealthState& State(int nQuantity) const { return m_tracker.State(nQuantity); }
    QTreeWidget* List() const { return m_pList; }
    QTreeWidget* LinkList() const { return m_pLink; }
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

    QPointer<TelemetryHistory> m_pHistory;
    LimitsTable m_limits;
    HealthTracker m_tracker;
    QTreeWidget* m_pLink;
    QTreeWidget* m_pList;
};

} // namespace nobrel::history
