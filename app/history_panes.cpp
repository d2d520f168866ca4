#include "history_panes.h"

#include "graph_window.h"
#include "health_panel.h"
#include "telemetry_history.h"
#include "window_place.h"

#include "app.h"
#include "clock.h"

#include <QDockWidget>
#include <QMainWindow>

namespace {

constexpr const char* kGraphsPlace = "Graphs";

} // namespace

CHistoryPanes::CHistoryPanes(QMainWindow* pFrame, nobrel::history::TelemetryHistory* pHistory)
    : m_pFrame(pFrame), m_pHistory(pHistory), m_limits(nobrel::history::LoadLimits(AfxGetApp()->GetProfileStore()))
{
    m_pHistory->SetPlausible(nobrel::history::PlausibleOf(m_limits));
    m_pHealth = new nobrel::history::HealthPanel(m_pHistory, m_limits);
    m_pHealth->SetClock([] { return std::int64_t{CTime::GetCurrentTime().GetTime()}; });
    m_pHealthDock = new QDockWidget(QStringLiteral("Health"), m_pFrame);
    m_pHealthDock->setObjectName(QStringLiteral("HealthDock"));
    m_pHealthDock->setWidget(m_pHealth);
    m_pFrame->addDockWidget(Qt::RightDockWidgetArea, m_pHealthDock);
    m_pHealthDock->setVisible(nobrel::app::LoadHealthVisible(AfxGetApp()->GetProfileStore()));
    // Remembered when the user closes it with its own button as well.
    QObject::connect(m_pHealthDock, &QDockWidget::visibilityChanged, m_pHealthDock, [this](bool) {
        if (m_pFrame->isVisible())
            nobrel::app::SaveHealthVisible(AfxGetApp()->GetProfileStore(), m_pHealthDock->isVisible());
    });
}

CHistoryPanes::~CHistoryPanes() = default;

void CHistoryPanes::ShowGraphs()
{
    if (!m_pGraphs) {
        m_pGraphs = std::make_unique<nobrel::history::GraphWindow>(m_pHistory, m_limits);
        QObject::connect(m_pGraphs.get(), &nobrel::history::GraphWindow::LimitsEdited, m_pGraphs.get(),
                         [this](const nobrel::history::LimitsTable& limits) { OnLimitsEdited(limits); });
        nobrel::app::ShowPlaced(kGraphsPlace, *m_pGraphs, m_pFrame);
    }
    m_pGraphs->show();
    m_pGraphs->raise();
    m_pGraphs->activateWindow();
}

void CHistoryPanes::SavePlaces() const
{
    if (m_pGraphs && m_pGraphs->isVisible())
        nobrel::app::SavePlace(kGraphsPlace, *m_pGraphs);
}

void CHistoryPanes::ToggleHealth()
{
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

void CHistoryPanes::OnLimitsEdited(const nobrel::history::LimitsTable& limits)
{
    m_limits = limits;
    nobrel::history::SaveLimits(m_limits, AfxGetApp()->GetProfileStore());
    m_pHistory->SetPlausible(nobrel::history::PlausibleOf(m_limits));
    m_pHealth->SetLimits(m_limits);
    if (m_pGraphs)
        m_pGraphs->SetLimits(m_limits);
}
