// A year of logs read as the graphs window reads it: 1,000,000 lines in the
// writer's own format into columns, sorted and summarised, timed against a
// plain read of the same file from the page cache; and the memory it takes.
#include "history_bench_util.h"

#include "graph_window.h"
#include "tlm_load.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace nobrel::bench;

namespace {

constexpr int kLines = 1'000'000;

// Seconds to read the file into a buffer a megabyte at a time.
double PlainRead(const std::string& path)
{
    const double t0 = Seconds();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
    return Seconds() - t0;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("year.tlm").toStdString();
    const double mb = static_cast<double>(WriteGeneratedLog(path, kLines)) / 1e6;
    PlainRead(path); // into the page cache, if it was not

    double plain = 1e9;
    double best = 1e9;
    long peakKb = 0;
    std::int64_t samples = 0;
    for (int round = 0; round < 3; ++round) {
        plain = std::min(plain, PlainRead(path));
        ResetPeak();
        const long before = ResidentKb();
        const double t0 = Seconds();
        const auto load =
            nobrel::history::LoadTlmFile(QString::fromStdString(path), nobrel::history::GraphWindow::kFileCapacity);
        best = std::min(best, Seconds() - t0);
        peakKb = std::max(peakKb, PeakKb() - before);
        samples = load ? load->stats.nSamples : 0;
    }
    const bool fast = best <= 1.0 && samples > kLines - 10;
    const bool small = peakKb <= 200 * 1024;
    std::printf("tlm    read %d lines (%.0f MB) into the graphs   %6.2f s  %5.2f M lines/s %5.0f MB/s  "
                "(goal <= 1 s; a plain read %.0f MB/s)\n",
                kLines, mb, best, kLines / best / 1e6, mb / best, mb / plain);
    std::printf("tlm    memory for %d samples read                %6.0f MB  (goal <= 200 MB)\n",
                static_cast<int>(samples), static_cast<double>(peakKb) / 1024);
    return fast && small ? 0 : 1;
}
