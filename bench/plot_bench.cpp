// The graphs over a year of samples: repaints of ten quantities over
// 1,000,000 of them while zooming and panning, and what one live update
// costs (append, follow, repaint) with 10,000 and with 1,000,000 samples held.
#include "history_bench_util.h"

#include "graph_window.h"
#include "tlm_load.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace nobrel::bench;
using namespace nobrel::history;

namespace {

constexpr int kLines = 1'000'000;
constexpr int kTen[] = {kMainVoltage,  kMainCurrent, kAmpsInBatteries, kPlusX,   kPlusY,
                        kBattery1Temp, kCdsDcDcTemp, kEmpTemp,         kCdsBoot, kUptime};

void ShowTen(GraphWindow& w)
{
    for (int q : kTen)
        w.SetTicked(q, true);
    w.resize(1600, 900);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::fprintf(stderr, "the graphs window did not show\n");
}

double RepaintMs(PlotView& plot)
{
    const double t0 = Seconds();
    plot.repaint();
    return (Seconds() - t0) * 1000;
}

// Milliseconds for the longest and the middle repaint of a zoom in, pans both ways and a zoom out.
std::pair<double, double> ZoomAndPan(PlotView& plot)
{
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i) {
        plot.Zoom(1.5);
        ms.push_back(RepaintMs(plot));
    }
    for (int i = 0; i < 20; ++i) {
        plot.Scroll(i < 10 ? plot.width() / 5.0 : -plot.width() / 5.0, 0);
        ms.push_back(RepaintMs(plot));
    }
    for (int i = 0; i < 30; ++i) {
        plot.Zoom(1 / 1.5);
        ms.push_back(RepaintMs(plot));
    }
    std::sort(ms.begin(), ms.end());
    return {ms.back(), ms[ms.size() / 2]};
}

// Milliseconds for one update of a live history holding n samples, the window
// following it. The samples trace the same curve whatever n, so that each
// repaint has the same to draw.
double LiveUpdateMs(std::size_t n)
{
    TelemetryHistory live(2'000'000);
    TlmSample s;
    for (std::size_t i = 0; i < n; ++i) {
        s.utc = 1'800'000'000 + static_cast<std::int64_t>(i);
        const double phase = 6.283 * 3 * static_cast<double>(i) / static_cast<double>(n);
        for (int q = 0; q < kQuantityCount; ++q)
            s.values[static_cast<std::size_t>(q)] = static_cast<std::int32_t>(1000 * std::sin(phase + q));
        live.Append(s);
    }
    GraphWindow w(&live, DefaultLimits());
    ShowTen(w);
    const int updates = 100;
    double total = 0;
    for (int i = 0; i < updates; ++i) {
        ++s.utc;
        const double t0 = Seconds();
        live.Append(s);
        w.Plot()->repaint();
        QCoreApplication::processEvents();
        total += Seconds() - t0;
    }
    return total / updates * 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("year.tlm");
    WriteGeneratedLog(path.toStdString(), kLines);

    GraphWindow w(nullptr, DefaultLimits());
    w.OpenLog(path);
    while (w.IsBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ShowTen(w);
    const auto [longest, middle] = ZoomAndPan(*w.Plot());
    std::printf("plot   repaint, ten quantities of %zu samples, zoom and pan  %5.1f ms longest %5.1f ms middle  "
                "(goal <= 50 ms)\n",
                w.Source().Size(), longest, middle);

    const double small = LiveUpdateMs(10'000);
    const double large = LiveUpdateMs(1'000'000);
    // No walk over the samples: what is left between the two is the memory
    // caches, which hold 10,000 samples (1.2 MB) but not 1,000,000 (120 MB).
    std::printf("plot   one live update, ten quantities: %5.2f ms at 10,000 samples, %5.2f ms at 1,000,000  "
                "(goal: the same, within 2x)\n",
                small, large);
    return longest <= 50 && large <= 2 * small ? 0 : 1;
}
