// A year of logs read as the graphs window reads it: 1,000,000 lines in the
// writer's own format into columns, sorted and summarised, timed against a
// floor that reads the same file from the page cache and converts every field
// with std::from_chars, in the same run; and the memory it takes.
#include "history_bench_util.h"

#include "graph_window.h"
#include "tlm_load.h"

#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <cstring>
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

// Seconds to read the file and convert every comma-separated field of every
// line with std::from_chars: what any reader of the numbers must do at least.
double FromCharsFloor(const std::string& path, double& sum)
{
    const double t0 = Seconds();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    std::size_t kept = 0;
    for (;;) {
        const ssize_t n = fd >= 0 ? ::read(fd, buffer.data() + kept, buffer.size() - kept) : 0;
        if (n <= 0)
            break;
        const char* p = buffer.data();
        const char* end = p + kept + static_cast<std::size_t>(n);
        const char* lastLine = static_cast<const char*>(memrchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lastLine ? lastLine + 1 : p;
        while (p < stop) {
            double value = 0;
            const auto [next, error] = std::from_chars(p, stop, value);
            if (error == std::errc())
                sum += value;
            p = next;
            while (p < stop && *p != ',' && *p != '\n')
                ++p;
            ++p;
        }
        kept = static_cast<std::size_t>(end - stop);
        std::memmove(buffer.data(), stop, kept);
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
    double floor = 1e9;
    double sum = 0;
    double best = 1e9;
    long peakKb = 0;
    std::int64_t samples = 0;
    for (int round = 0; round < 3; ++round) {
        plain = std::min(plain, PlainRead(path));
        floor = std::min(floor, FromCharsFloor(path, sum));
        ResetPeak();
        const long before = ResidentKb();
        const double t0 = Seconds();
        const auto load =
            nobrel::history::LoadTlmFile(QString::fromStdString(path), nobrel::history::GraphWindow::kFileCapacity);
        best = std::min(best, Seconds() - t0);
        peakKb = std::max(peakKb, PeakKb() - before);
        samples = load ? load->stats.nSamples : 0;
    }
    const double ratio = best / floor;
    const bool fast = best <= 1.0 && ratio <= 1.6 && samples > kLines - 10;
    const bool small = peakKb <= 200 * 1024;
    std::printf("tlm    read %d lines (%.0f MB) into the graphs   %6.2f s  %5.2f M lines/s %5.0f MB/s  "
                "(goal <= 1 s; a plain read %.0f MB/s)\n",
                kLines, mb, best, kLines / best / 1e6, mb / best, mb / plain);
    [[maybe_unused]] volatile double kept = sum; // the floor's work is used
    std::printf("tlm    read against a from_chars floor of every field %6.2f s   ratio %.2fx  (goal <= 1.6x)\n", floor,
                ratio);
    std::printf("tlm    memory for %d samples read                %6.0f MB  (goal <= 200 MB)\n",
                static_cast<int>(samples), static_cast<double>(peakKb) / 1024);
    return fast && small ? 0 : 1;
}
