// A full image from an instant phtsim over a pseudo-terminal: the station's
// own processor time per block (check, file append, acknowledgement,
// progress step), measured on the thread that runs the transfer; then the
// same again into that file, where every block is one the file holds.
#include "bench_station.h"

#include "clock.h"
#include "file_dialog.h"
#include "image_transfer.h"
#include "nobrel_resources.h"

#include "phtsim/image_store.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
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
    bool ok = true;
    double worst = 0;
    for (const char* what : {"", ", adding to a download"}) {
        const double cpu0 = ThreadCpuSeconds();
        const double wall0 = WallSeconds();
        const BOOL fetched = RetrieveImage(*station.m_pCore, station.m_consumer->Window(), 0, nullptr);
        const double cpu = ThreadCpuSeconds() - cpu0;
        const double wall = WallSeconds() - wall0;
        const double perBlockMs = cpu / 1452 * 1000.0;
        std::printf("image  station cost per block%-22s %6.3f ms  (goal < 0.5 ms; %.1f s for the image%s)\n", what,
                    perBlockMs, wall, fetched ? "" : ", FAILED");
        ok = ok && fetched;
        worst = std::max(worst, perBlockMs);
    }
    return ok && worst < 0.5 ? 0 : 1;
}
