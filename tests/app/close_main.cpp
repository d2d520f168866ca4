// Starts the real application once, offscreen, on phtsim's port, with the
// program's own handling of SIGINT and SIGTERM; the last test ends it.
#include "app_fixture.h"

#include "nobrel_resources.h"
#include "signal_close.h"

#include <QApplication>
#include <QDir>

using namespace nobrel::test;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    nobrel::app::CloseOnSignals(); // as main() does, before the application object exists
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    QDir().mkpath(QString::fromStdString(TempPath("")));
    RemoveSettings();
    WriteCommSettings(Pht().SlavePath());

    auto boxes =
        nobrel::platform::SetMessageBoxHandler([](const nobrel::platform::MessageBoxRequest&) { return IDOK; });
    auto files = nobrel::platform::SetFileDialogHandler([](CFileDialog& dlg) {
        dlg.SetResultPath(TempPath("closing.tlm").c_str());
        return INT_PTR{IDOK};
    });
    const BOOL started = theApp.InitInstance();
    nobrel::platform::SetMessageBoxHandler(boxes);
    nobrel::platform::SetFileDialogHandler(files);
    if (!started)
        return 2;

    const int result = RUN_ALL_TESTS();
    if (CFrameWnd* pFrame = Frame())
        pFrame->OnClose();
    theApp.ExitInstance();
    return result;
}
