// Writes a line capture for phtsim --replay that keeps a 38400-baud line
// full (3,840 bytes a second) for the seconds given, in 16-byte chunks as a
// UART with a FIFO hands them to the kernel:
//   quiet   nothing at all: the line is open and silent
//   noise   stray bytes only (never a lead byte), each one hand-off
//   frames  back-to-back 8-byte telemetry frames
// Usage: bench_line_capture KIND SECONDS FILE
#include "phtsim/frames.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr long kLineBytesPerSecond = 38400 / 10;
constexpr long kChunk = 16;

phtsim::Bytes Stream(const std::string& kind, long bytes)
{
    phtsim::Bytes out;
    out.reserve(static_cast<std::size_t>(bytes) + 16);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 255);
    while (static_cast<long>(out.size()) < bytes) {
        if (kind == "frames") {
            const phtsim::Bytes frame = phtsim::MainVoltageFrame(7000 + value(random));
            out.insert(out.end(), frame.begin(), frame.end());
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(value(random));
        if (byte != phtsim::kTelemetryLead && byte != phtsim::kUptimeLead)
            out.push_back(byte);
    }
    out.resize(static_cast<std::size_t>(bytes));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "quiet" && kind != "noise" && kind != "frames") {
        std::fprintf(stderr, "usage: bench_line_capture quiet|noise|frames SECONDS FILE\n");
        return 2;
    }
    const long bytes = kind == "quiet" ? 0 : std::atol(argv[2]) * kLineBytesPerSecond;
    const phtsim::Bytes stream = Stream(kind, bytes);
    std::ofstream file(argv[3]);
    file << "nobrel-capture 1\nstart 2026-01-01T00:00:00.000000Z\n";
    static const char kHex[] = "0123456789abcdef";
    for (long at = 0; at < bytes; at += kChunk) {
        file << at * 1'000'000 / kLineBytesPerSecond << ' ' << kChunk << ' ';
        for (long i = at; i < at + kChunk; ++i)
            file << kHex[stream[static_cast<std::size_t>(i)] >> 4] << kHex[stream[static_cast<std::size_t>(i)] & 15];
        file << '\n';
    }
    return file ? 0 : 1;
}
