// Starts the real application once, offscreen, on settings whose port does
// not exist (so that start-up shows its boxes in order), records what start-up
// showed, runs the tests, and closes the window as a user would.
#include "app_fixture.h"

#include "nobrel_resources.h"

#include <QApplication>
#include <QDir>

using namespace nobrel::test;

namespace {

std::string Mark(std::string event)
{
    if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->IsWindowVisible())
        event += "+shown";
    return event;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    QDir().mkpath(QString::fromStdString(TempPath("")));
    RemoveSettings();
    WriteCommSettings("/dev/nobrel-no-such-port");
    WriteSettings(ReadSettings().substr(0, ReadSettings().find("[User]")));
    Pht(); // the simulator is up before the station

    g_startupLog = TempPath("startup.tlm");
    const bool started = StartApp(
        [](const nobrel::platform::MessageBoxRequest& r) {
            g_startupEvents.push_back(Mark("box:" + r.caption));
            return IDOK;
        },
        [](CFileDialog& dlg) {
            g_startupEvents.push_back(Mark("file:" + dlg.GetTitle().str()));
            dlg.SetResultPath(g_startupLog.c_str());
            return INT_PTR{IDOK};
        });
    if (!started)
        return 2;
    if (AfxGetMainWnd())
        g_startupEvents.push_back(Mark(Inside(*Doc()).m_bReaderRun == 1 ? "end+reader" : "end"));
    return RunTestsThenClose();
}
