// The telemetry graphs and the health panel reached from the View menu.
#include "app_fixture.h"

#include "graph_window.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>

using namespace nobrel::test;

namespace {

class History : public AppTest {};

QDockWidget* HealthDock()
{
    return static_cast<QMainWindow*>(Frame()->GetWidget())->findChild<QDockWidget*>("HealthDock");
}

} // namespace

TEST_F(History, HealthPanelIsHiddenUntilShownAndItsVisibilityIsRemembered)
{
    ASSERT_NE(HealthDock(), nullptr);
    EXPECT_FALSE(HealthDock()->isVisible());
    Frame()->ExecuteCommand(ID_VIEW_HEALTH);
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_TRUE(HealthDock()->isVisible());
    EXPECT_TRUE(Frame()->FindMenuItem(ID_VIEW_HEALTH)->isChecked());
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Window", "HealthVisible", 0), 1u);
    Frame()->ExecuteCommand(ID_VIEW_HEALTH);
    EXPECT_FALSE(HealthDock()->isVisible());
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Window", "HealthVisible", 1), 0u);
}

TEST_F(History, GraphsOpenOnTheUpdatesOfThisRun)
{
    View()->KillTimer(1); // the test ticks by hand
    const std::size_t before = View()->m_history.Samples().Size();
    SendTelemetry({phtsim::MainVoltageFrame(7777)});
    View()->OnTimer(1);
    ASSERT_EQ(View()->m_history.Samples().Size(), before + 1);
    EXPECT_EQ(View()->m_history.Samples().Back().values[0], 7777);
    Frame()->ExecuteCommand(ID_VIEW_GRAPHS);
    nobrel::history::GraphWindow* pGraphs = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<nobrel::history::GraphWindow*>(pWidget))
            pGraphs = p;
    ASSERT_NE(pGraphs, nullptr);
    EXPECT_TRUE(pGraphs->isVisible());
    pGraphs->close();
    View()->SetTimer(1, 1000, nullptr);
}
