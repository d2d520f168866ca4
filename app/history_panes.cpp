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

constexpr const char* kWindowSection = "Window";
constexpr const char* kHealthVisible = "HealthVisible";
constexpr const char* kGraphsPlace = "Graphs";

// "Limits/<Quantity>/<Field>" is the entry "<Quantity>/<Field>" of the section "Limits".
std::pair<QByteArray, QByteArray> SplitKey(const QString& key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    return {key.left(slash).toUtf8(), key.mid(slash + 1).toUtf8()};
}

nobrel::history::LimitsTable LoadStoredLimits()
{
    return nobrel::history::LoadLimits([](const QString& key, const QString& fallback) {
        const auto [section, entry] = SplitKey(key);
        const CString value = AfxGetApp()->GetProfileString(section, entry, fallback.toUtf8().constData());
        return QString::fromStdString(value.str());
    });
}

} // namespace

CHistoryPanes::CHistoryPanes(QMainWindow* pFrame, nobrel::history::TelemetryHistory* pHistory)
    : m_pFrame(pFrame), m_pHistory(pHistory), m_limits(LoadStoredLimits())
{
    m_pHistory->SetPlausible(nobrel::history::PlausibleOf(m_limits));
    m_pHealth = new nobrel::history::HealthPanel(m_pHistory, m_limits);
    m_pHealth->SetClock([] { return std::int64_t{CTime::GetCurrentTime().GetTime()}; });
    m_pHealthDock = new QDockWidget(QStringLiteral("Health"), m_pFrame);
    m_pHealthDock->setObjectName(QStringLiteral("HealthDock"));
    m_pHealthDock->setWidget(m_pHealth);
    m_pFrame->addDockWidget(Qt::RightDockWidgetArea, m_pHealthDock);
    m_pHealthDock->setVisible(AfxGetApp()->GetProfileInt(kWindowSection, kHealthVisible, 0) == 1);
    // Remembered when the user closes it with its own button as well.
    QObject::connect(m_pHealthDock, &QDockWidget::visibilityChanged, m_pHealthDock, [this](bool) {
        if (m_pFrame->isVisible())
            AfxGetApp()->WriteProfileInt(kWindowSection, kHealthVisible, m_pHealthDock->isVisible() ? 1 : 0);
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
    nobrel::history::SaveLimits(m_limits, [](const QString& key, const QString& value) {
        const auto [section, entry] = SplitKey(key);
        AfxGetApp()->WriteProfileString(section, entry, value.toUtf8().constData());
    });
    m_pHistory->SetPlausible(nobrel::history::PlausibleOf(m_limits));
    m_pHealth->SetLimits(m_limits);
    if (m_pGraphs)
        m_pGraphs->SetLimits(m_limits);
}
