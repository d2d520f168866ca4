// CPU time of a running station with no data for 10 s, as the share of one core.
#include "bench_station.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace nobrel::bench;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchApp bench;
    Station station;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double cpu0 = ProcessCpuSeconds();
    const double wall0 = WallSeconds();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    const double share = (ProcessCpuSeconds() - cpu0) / (WallSeconds() - wall0) * 100.0;
    std::printf("idle   station with no data for %.0f s       %6.2f %% of one core  (goal < 2 %%)\n", seconds, share);
    return share < 2.0 ? 0 : 1;
}
