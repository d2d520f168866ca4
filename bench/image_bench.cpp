// A full image from an instant phtsim over a pseudo-terminal: the station's
// own processor time per block (check, file append, acknowledgement,
// progress step), measured on the thread that runs the transfer.
#include "bench_station.h"

#include "clock.h"
#include "file_dialog.h"
#include "image_transfer.h"
#include "nobrel_resources.h"

#include "phtsim/image_store.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace nobrel::bench;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    nobrel::res::RegisterResources();
    BenchApp bench;
    Station station;
    station.m_pht.SetImages(phtsim::ImageStore::Generated(1));
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.raw").toStdString();
    nobrel::platform::SetFileDialogHandler([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    // The five-second wait in 50 ms; the PHT's two seconds to accept stay 20 ms
    // of real time, as a busy machine may need them.
    nobrel::platform::SetTestClock(2'000'000'000, 100.0);
    const double cpu0 = ThreadCpuSeconds();
    const double wall0 = WallSeconds();
    const BOOL ok = RetrieveImage(*station.m_pCore, station.m_consumer->Window(), 0, nullptr);
    const double cpu = ThreadCpuSeconds() - cpu0;
    const double wall = WallSeconds() - wall0;
    const double perBlockMs = cpu / 1452 * 1000.0;
    std::printf("image  station cost per block                 %6.3f ms  (goal < 0.5 ms; %.1f s for the image%s)\n",
                perBlockMs, wall, ok ? "" : ", FAILED");
    return ok && perBlockMs < 0.5 ? 0 : 1;
}
