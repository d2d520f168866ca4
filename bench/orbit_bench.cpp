// The orbit library's pace: SGP4 states a second on one core, beside
// python3-sgp4's on the same elements, and seven days of passes for one
// satellite over one station.
#include "passes.h"
#include "sgp4.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace nobrel::orbit;

namespace {

const QByteArray kLine1 = "1 25544U 98067A   26360.50000000  .00016717  00000-0  30270-3 0  9993";
const QByteArray kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 47651";

volatile double g_sink; // keeps the states from being optimised away

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QByteArray Fixed(QByteArray line)
{
    line = line.left(68);
    return line + char('0' + ElementsChecksum(line));
}

// python3-sgp4 (its compiled core), one state a call as a program would ask for them.
double PythonStatesPerSecond(const QByteArray& line1, const QByteArray& line2)
{
    const char* script = "import sys, time\n"
                         "from sgp4.api import Satrec\n"
                         "s = Satrec.twoline2rv(sys.argv[1], sys.argv[2])\n"
                         "n = 300000\n"
                         "t0 = time.process_time()\n"
                         "for i in range(n):\n"
                         "    s.sgp4_tsince(i * 0.0173)\n"
                         "print(n / (time.process_time() - t0))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                                      QString::fromLatin1(line1), QString::fromLatin1(line2)});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return 0;
    return python.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main()
{
    const ElementsResult read = ParseElements(Fixed(kLine1), Fixed(kLine2));
    const Sgp4 model = *Sgp4::FromElements(*read.elements).model;

    constexpr int kStates = 4000000;
    State state;
    double sink = 0;
    const double t0 = ThreadSeconds();
    for (int i = 0; i < kStates; ++i) {
        model.Propagate(i * 0.0173, state); // a day's worth of times, every second or so
        sink += state.r[0];
    }
    const double perSecond = kStates / (ThreadSeconds() - t0);
    const double python = PythonStatesPerSecond(read.elements->line1, read.elements->line2);
    g_sink = sink;
    std::printf("SGP4 states on one core        %10.0f /s  python3-sgp4 %8.0f /s  (goal >= 2000000 /s)\n", perSecond,
                python);

    const Site site{48.137, 11.575, 520};
    std::vector<double> ms;
    std::size_t passes = 0;
    for (int run = 0; run < 30; ++run) {
        const double start = ThreadSeconds();
        passes = FindPasses(model, site, model.EpochUnix(), model.EpochUnix() + 7 * 86400.0, 0).passes.size();
        ms.push_back((ThreadSeconds() - start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("seven days of passes (%zu)       %7.2f ms middle, %.2f ms longest of 30  (goal <= 20 ms)\n", passes,
                ms[ms.size() / 2], ms.back());
    return perSecond >= 2e6 && ms.back() <= 20 ? 0 : 1;
}
