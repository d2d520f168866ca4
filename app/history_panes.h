// The telemetry graphs window and the health dock of the main window, with
// the limits they share, kept in the settings section "Limits"; the
// plausible ranges among them are the live history's too. The passes window
// beside them; all three are handed the station's sky.
#pragma once

#include "quantity_limits.h"

#include "sky.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QDockWidget;
class QMainWindow;

namespace nobrel::history {
class GraphWindow;
class HealthPanel;
class PassesWindow;
class TelemetryHistory;
} // namespace nobrel::history

class CHistoryPanes {
public:
    CHistoryPanes(QMainWindow* pFrame, nobrel::history::TelemetryHistory* pHistory);
    ~CHistoryPanes();
    CHistoryPanes(const CHistoryPanes&) = delete;
    CHistoryPanes& operator=(const CHistoryPanes&) = delete;

    // Opens the graphs window, where it was left the first time.
    void ShowGraphs();
    // Opens the passes window, likewise.
    void ShowPasses();
    // The sky the Pass section, the passes window and the graphs' bands show,
    // or none with the reason in note; with a sky, note is a warning.
    void SetSky(const std::optional<nobrel::orbit::Sky>& sky, const QString& note);
    // The graphs and passes windows' places, while they are open.
    void SavePlaces() const;
    void ToggleHealth();
    bool HealthVisible() const;
    // The rows of the Health panel's Link section; the frame's once-a-second
    // look at the line, when the Health panel ages its values too.
    void ShowLink(const std::vector<std::pair<QString, QString>>& rows);
    nobrel::history::HealthPanel* Health() const { return m_pHealth; }
    nobrel::history::GraphWindow* Graphs() const { return m_pGraphs.get(); }
    nobrel::history::PassesWindow* Passes() const { return m_pPasses.get(); }

private:
    void OnLimitsEdited(const nobrel::history::LimitsTable& limits);

    QMainWindow* m_pFrame;
    nobrel::history::TelemetryHistory* m_pHistory;
    nobrel::history::LimitsTable m_limits;
    QDockWidget* m_pHealthDock = nullptr; // owned by the frame's widget
    nobrel::history::HealthPanel* m_pHealth = nullptr;
    std::unique_ptr<nobrel::history::GraphWindow> m_pGraphs;
    std::unique_ptr<nobrel::history::PassesWindow> m_pPasses;
    std::optional<nobrel::orbit::Sky> m_sky; // for a window opened later
    QString m_strSkyNote;
};
