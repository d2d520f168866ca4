// Hand-offs a second through the real reader, the posted messages and the
// decoder, over a pseudo-terminal from phtsim, as fast as they go, against
// what a 38400-baud line can bring (3,840 bytes a second).
#include "bench_station.h"

#include "phtsim/frames.h"

#include <QApplication>

#include <cstdio>

using namespace nobrel::bench;

namespace {

struct Kind {
    const char* name;
    phtsim::Bytes item;
    long count;
    double goal; // times the line's rate
};

double Run(Station& station, const Kind& kind)
{
    phtsim::Bytes all;
    all.reserve(kind.item.size() * static_cast<std::size_t>(kind.count));
    for (long i = 0; i < kind.count; ++i)
        all.insert(all.end(), kind.item.begin(), kind.item.end());
    station.m_consumer->m_nHandoffs = 0;
    const double start = WallSeconds();
    station.m_pht.Send(std::move(all));
    while (station.m_consumer->m_nHandoffs < kind.count && WallSeconds() - start < 120)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return static_cast<double>(station.m_consumer->m_nHandoffs) / (WallSeconds() - start);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchApp bench;
    Station station;
    const Kind kinds[] = {
        {"stray bytes", {0x41}, 200000, 37},
        {"8-byte telemetry frames", phtsim::MainVoltageFrame(7421), 100000, 155},
        {"frames of 1024 payload bytes", phtsim::TelemetryFrame(phtsim::Bytes(1024, 0x02)), 4000, 10},
    };
    bool ok = true;
    for (const Kind& kind : kinds) {
        const double perSecond = Run(station, kind);
        const double lineRate = 3840.0 / static_cast<double>(kind.item.size());
        const double ratio = perSecond / lineRate;
        std::printf("handoff %-28s %10.0f /s  line %8.1f /s  ratio %7.1fx  (goal >= %.0fx)\n", kind.name, perSecond,
                    lineRate, ratio, kind.goal);
        ok = ok && ratio >= kind.goal;
    }
    return ok ? 0 : 1;
}
