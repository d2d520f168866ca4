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

    const bool started = StartApp([](const nobrel::platform::MessageBoxRequest&) { return IDOK; },
                                  [](CFileDialog& dlg) {
                                      dlg.SetResultPath(TempPath("closing.tlm").c_str());
                                      return INT_PTR{IDOK};
                                  });
    return started ? RunTestsThenClose() : 2;
}
