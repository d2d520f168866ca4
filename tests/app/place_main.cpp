// Starts the real application once, offscreen at twice the scale on two
// screens (1600x1000 beside 1280x1024 pixels), on settings that put the
// windows where the tests below expect to find them.
#include "app_fixture.h"

#include "nobrel_resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace nobrel::test;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QDir().mkpath(QString::fromStdString(TempPath("")));
    const std::string screens = TempPath("screens.json");
    QFile json(QString::fromStdString(screens));
    if (!json.open(QIODevice::WriteOnly))
        return 2;
    json.write(R"({"screens": [)"
               R"({"name": "left", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 1},)"
               R"({"name": "right", "x": 1600, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1})"
               R"(]})");
    json.close();
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    RemoveSettings();
    WriteCommSettings(Pht().SlavePath());
    // Left on a monitor that is gone; on the right-hand one, maximised; edited by hand.
    WriteSettings(ReadSettings() + "\n[User]\nCallSign=N0CALL\nUTCOffset=0\n\n[Window]\n"
                                   "MainX=5000\nMainY=4000\nMainWidth=700\nMainHeight=450\nMainMaximized=0\n"
                                   "ViewerX=1700\nViewerY=60\nViewerWidth=500\nViewerHeight=400\nViewerMaximized=1\n"
                                   "HelpX=10\nHelpY=10\nHelpWidth=wide\nHelpHeight=400\n");
    const bool started = StartApp([](const nobrel::platform::MessageBoxRequest&) { return IDOK; },
                                  [](CFileDialog& dlg) {
                                      dlg.SetResultPath(TempPath("place.tlm").c_str());
                                      return INT_PTR{IDOK};
                                  });
    return started ? RunTestsThenClose() : 2;
}
