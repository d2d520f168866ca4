/*
 * Holds one table of limits and one sky, and passes them to the health panel and the graphs and
 * passes windows that use them. The health dock is built at once, the two windows when first asked
 * for. Setters therefore store the value before handing it to the windows that exist, and a window
 * built later starts from the stored copy. Limits edited in the graphs window come back by signal,
 * are saved, and go on to the history and the health panel.
 */
#include "history_panes.h"

#include "graph_window.h"
#include "health_panel.h"
#include "passes_window.h"
#include "telemetry_history.h"
#include "window_place.h"

#include "app.h"
#include "clock.h"

#include <QDockWidget>
#include <QMainWindow>

namespace {

constexpr const char* kGraphsPlace = "Graphs";
constexpr const char* kPassesPlace = "Passes";

// The health panel and the passes window get this same clock, so their ages and times agree.
std::int64_t StationNow()
{
    return std::int64_t{CTime::GetCurrentTime().GetTime()};
}

} // namespace

// Neither pointer is owned, and both are used long after construction, so the frame and the
// history must outlive this object.
CHistoryPanes::CHistoryPanes(QMainWindow* pFrame, nobrel::history::TelemetryHistory* pHistory)
    : m_pFrame(pFrame), m_pHistory(pHistory), m_limits(nobrel::history::LoadLimits(AfxGetApp()->GetProfileStore()))
{
    m_pHistory->SetPlausible(nobrel::history::PlausibleOf(m_limits));
    m_pHealth = new nobrel::history::HealthPanel(m_pHistory, m_limits);
    m_pHealth->SetClock(StationNow);
    m_pHealthDock = new QDockWidget(QStringLiteral("Health"), m_pFrame);
    m_pHealthDock->setObjectName(QStringLiteral("HealthDock"));
    m_pHealthDock->setWidget(m_pHealth);
    m_pFrame->addDockWidget(Qt::RightDockWidgetArea, m_pHealthDock);
    // Set before the connection below exists, so restoring the stored choice does not save it
    // again.
    m_pHealthDock->setVisible(nobrel::app::LoadHealthVisible(AfxGetApp()->GetProfileStore()));
    // Remembered when the user closes it with its own button as well.
    QObject::connect(m_pHealthDock, &QDockWidget::visibilityChanged, m_pHealthDock, [this](bool) {
        // A dock also turns invisible when its frame is hidden. Without this test, closing the
        // main window would be stored as the user having closed the dock.
        if (m_pFrame->isVisible())
            nobrel::app::SaveHealthVisible(AfxGetApp()->GetProfileStore(), m_pHealthDock->isVisible());
    });
}

// Defined here because the header only declares the window classes, and unique_ptr needs their
// full types to delete them.
CHistoryPanes::~CHistoryPanes() = default;

void CHistoryPanes::ShowGraphs()
{
    // The first call connects the window and gives it the sky before it is shown; later calls
    // bring the same object to the front.
    if (!m_pGraphs) {
        m_pGraphs = std::make_unique<nobrel::history::GraphWindow>(m_pHistory, m_limits);
        QObject::connect(m_pGraphs.get(), &nobrel::history::GraphWindow::LimitsEdited, m_pGraphs.get(),
                         [this](const nobrel::history::LimitsTable& limits) { OnLimitsEdited(limits); });
        m_pGraphs->SetSky(m_sky);
        nobrel::app::ShowPlaced(kGraphsPlace, *m_pGraphs, m_pFrame);
    }
    m_pGraphs->show();
    m_pGraphs->raise();
    m_pGraphs->activateWindow();
}

void CHistoryPanes::ShowPasses()
{
    if (!m_pPasses) {
        m_pPasses = std::make_unique<nobrel::history::PassesWindow>();
        m_pPasses->SetClock(StationNow);
        m_pPasses->SetSky(m_sky, m_strSkyNote);
        nobrel::app::ShowPlaced(kPassesPlace, *m_pPasses, m_pFrame);
    }
    m_pPasses->show();
    m_pPasses->raise();
    m_pPasses->activateWindow();
}

// Either window may not exist yet, hence the tests. The graphs take the sky without the note.
void CHistoryPanes::SetSky(const std::optional<nobrel::orbit::Sky>& sky, const QString& note)
{
    m_sky = sky;
    m_strSkyNote = note;
    m_pHealth->SetSky(sky, note);
    if (m_pPasses)
        m_pPasses->SetSky(sky, note);
    if (m_pGraphs)
        m_pGraphs->SetSky(sky);
}

// A hidden window is passed over, so the place stored for it earlier remains.
void CHistoryPanes::SavePlaces() const
{
    if (m_pGraphs && m_pGraphs->isVisible())
        nobrel::app::SavePlace(kGraphsPlace, *m_pGraphs);
    if (m_pPasses && m_pPasses->isVisible())
        nobrel::app::SavePlace(kPassesPlace, *m_pPasses);
}

void CHistoryPanes::ToggleHealth()
{
    // Nothing is saved here: the change of visibility reaches the handler connected in the
    // constructor, which saves it.
    m_pHealthDock->setVisible(!m_pHealthDock->isVisible());
}

void CHistoryPanes::ShowLink(const std::vector<std::pair<QString, QString>>& rows)
{
    m_pHealth->SetLinkRows(rows);
    m_pHealth->Refresh();
}

bool CHistoryPanes::HealthVisible() const
{
    return m_pHealthDock->isVisible();
}

// The table also goes back to the graphs window that sent it. SetLimits there must not emit
// LimitsEdited, or the two would call each other without end.
void CHistoryPanes::OnLimitsEdited(const nobrel::history::LimitsTable& limits)
{
    m_limits = limits;
    nobrel::history::SaveLimits(m_limits, AfxGetApp()->GetProfileStore());
    m_pHistory->SetPlausible(nobrel::history::PlausibleOf(m_limits));
    m_pHealth->SetLimits(m_limits);
    if (m_pGraphs)
        m_pGraphs->SetLimits(m_limits);
}
