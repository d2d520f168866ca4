// Starts the real application once, offscreen, on phtsim's port, with its
// telemetry log in a folder that does not exist; runs the tests and closes
// the window as a user would.
#include "app_log_fixture.h"

#include "nobrel_resources.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace nobrel::test;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    QDir(QString::fromStdString(LogFolder())).removeRecursively();
    QDir().mkpath(QString::fromStdString(TempPath("")));
    RemoveSettings();
    WriteCommSettings(Pht().SlavePath());
    // Ten times as fast: the view's one-second timer ticks every 100 ms.
    nobrel::platform::SetTestClock(1'800'000'000, 10.0);

    auto boxes =
        nobrel::platform::SetMessageBoxHandler([](const nobrel::platform::MessageBoxRequest&) { return IDOK; });
    auto files = nobrel::platform::SetFileDialogHandler([](CFileDialog& dlg) {
        dlg.SetResultPath(LogPath().c_str());
        return INT_PTR{IDOK};
    });
    const BOOL started = theApp.InitInstance();
    nobrel::platform::SetMessageBoxHandler(boxes);
    nobrel::platform::SetFileDialogHandler(files);
    if (!started || !Frame())
        return 2;

    const int result = RUN_ALL_TESTS();
    Frame()->OnClose();
    theApp.ExitInstance();
    return result;
}
