// Starts the real application once, offscreen, on phtsim's port with
// [Image] AutoFetch=1 and an image folder of the test's own.
#include "app_fixture.h"

#include "nobrel_resources.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

using namespace nobrel::test;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    QDir().mkpath(QString::fromStdString(TempPath("")));
    QDir(QString::fromStdString(TempPath("images"))).removeRecursively();
    // The catalogue of an earlier run would hold the image already.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/TAVRIK-1/Nobrel")
        .removeRecursively();
    RemoveSettings();
    WriteCommSettings(Pht().SlavePath());
    WriteSettings(ReadSettings() + "\n[User]\nCallSign=N0CALL\nUTCOffset=0\n\n[Image]\nAutoFetch=1\nFolder=" +
                  TempPath("images") + "\n");
    const bool started = StartApp([](const nobrel::platform::MessageBoxRequest&) { return IDOK; },
                                  [](CFileDialog& dlg) {
                                      dlg.SetResultPath(TempPath("autofetch.tlm").c_str());
                                      return INT_PTR{IDOK};
                                  });
    return started ? RunTestsThenClose() : 2;
}
