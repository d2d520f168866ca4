// A day at the station: 24 hours of updates, five a second, through the real
// application: the decoder, the view and its log, the graphs window and the
// health panel. The clock is the benchmark's, stepped a second at a time, so
// the day passes as fast as the station can take it. Prints the memory once
// the windows are up and at the end of the day.
#include "history_bench_util.h"

#include "event_pump.h"
#include "settings_file.h"

#include "core_inside.h"
#include "graph_window.h"
#include "main_frame.h"
#include "nobrel_app.h"
#include "nobrel_doc.h"
#include "nobrel_resources.h"
#include "nobrel_view.h"
#include "telemetry_decoder.h"

#include "clock.h"
#include "command_ids.h"
#include "file_dialog.h"
#include "resource.h"

#include "phtsim/frames.h"
#include "phtsim/terminal.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace nobrel::bench;

namespace {

constexpr std::time_t kStart = 1'800'000'000;
constexpr int kDay = 86'400;
constexpr int kUpdatesPerSecond = 5;

CMainFrame* Frame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// As the reader hands a frame to the view: the payload, decoded into the document.
void Update(CNobrelDoc& doc, int n)
{
    const phtsim::Bytes frame = n % 2 ? phtsim::MainVoltageFrame(7000 + n % 1500)
                                      : phtsim::TemperaturesFrame({static_cast<std::int8_t>(n % 60)});
    DecodeTelemetryFrame(frame.data() + 3, static_cast<DWORD>(frame.size() - 3), Inside(doc).m_telemetry);
    Inside(doc).m_link.Count(LINK_TELEMETRY);
    Inside(doc).m_bNewTelemetry = 1;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    phtsim::Terminal pht; // a quiet line
    nobrel::test::WriteCommSettings(pht.SlavePath());
    nobrel::test::WriteSettings(nobrel::test::ReadSettings() + "[Window]\nHealthVisible=1\n");
    nobrel::platform::SetTestClock(kStart, 0);
    const std::string log = home.filePath("day.tlm").toStdString();
    nobrel::platform::SetMessageBoxHandler([](const nobrel::platform::MessageBoxRequest&) { return IDOK; });
    nobrel::platform::SetFileDialogHandler([&](CFileDialog& dlg) {
        dlg.SetResultPath(log.c_str());
        return INT_PTR{IDOK};
    });
    if (!theApp.InitInstance() || !Frame())
        return 2;
    Frame()->FindMenuItem(ID_VIEW_GRAPHS)->trigger();
    auto* view = dynamic_cast<CNobrelView*>(Frame()->GetActiveView());
    CNobrelDoc& doc = *view->GetDocument();
    view->KillTimer(1); // its second is the benchmark's

    long startKb = 0;
    const double t0 = Seconds();
    for (int second = 0; second < kDay; ++second) {
        nobrel::platform::SetTestClock(kStart + second, 0);
        for (int k = 0; k < kUpdatesPerSecond; ++k)
            Update(doc, second * kUpdatesPerSecond + k);
        view->OnTimer(1);
        if (second % 60 == 0)
            QCoreApplication::processEvents(); // the windows repaint once a minute of the day
        if (second == 600)
            startKb = ResidentKb();
    }
    QCoreApplication::processEvents();
    const long endKb = ResidentKb();
    const double growth = static_cast<double>(endKb - startKb) / 1024;
    std::printf("day    24 h at %d updates a second (%ld log lines, %.0f s): %.1f MB after 10 min, %.1f MB at the "
                "end, growth %.1f MB  (goal <= 10 MB)\n",
                kUpdatesPerSecond, static_cast<long>(Inside(doc).m_nLogLines), Seconds() - t0,
                static_cast<double>(startKb) / 1024, static_cast<double>(endKb) / 1024, growth);
    Frame()->OnClose();
    theApp.ExitInstance();
    return growth <= 10 ? 0 : 1;
}
