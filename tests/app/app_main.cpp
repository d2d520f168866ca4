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

    auto boxes = nobrel::platform::SetMessageBoxHandler([](const nobrel::platform::MessageBoxRequest& r) {
        g_startupEvents.push_back(Mark("box:" + r.caption));
        return IDOK;
    });
    g_startupLog = TempPath("startup.tlm");
    auto files = nobrel::platform::SetFileDialogHandler([](CFileDialog& dlg) {
        g_startupEvents.push_back(Mark("file:" + dlg.GetTitle().str()));
        dlg.SetResultPath(g_startupLog.c_str());
        return INT_PTR{IDOK};
    });
    const BOOL started = theApp.InitInstance();
    nobrel::platform::SetMessageBoxHandler(boxes);
    nobrel::platform::SetFileDialogHandler(files);
    if (!started)
        return 2;
    if (AfxGetMainWnd())
        g_startupEvents.push_back(Mark(Doc()->m_bReaderRun == 1 ? "end+reader" : "end"));

    const int result = RUN_ALL_TESTS();
    if (CFrameWnd* pFrame = Frame())
        pFrame->OnClose();
    theApp.ExitInstance();
    return result;
}
