/*
 * Builds a synthetic telemetry log from arithmetic on the line number, with no randomness, and
 * samples this process's memory and a clock. Memory figures come from one parser of the kernel's
 * status text. To measure the peak of one piece of work, call ResetPeak before it and PeakKb
 * after.
 */
#include "history_bench_util.h"

#include "telemetry_log.h"

#include <chrono>
#include <cstring>
#include <fstream>

namespace nobrel::bench {

namespace {

// The key must include its colon, since stol skips blanks but throws on other text; it stops at
// the unit. Gives -1 if no line starts with the key.
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

TelemetryRecord Record(int n)
{
    TelemetryRecord r{};
    r.nMainVoltage = 7400 + (n * 37) % 700;
    r.nMainCurrent = 300 + (n * 11) % 400;
    r.nAmpsInBatteries = -800 + (n * 13) % 1600;
    r.nPlusX = n % 1000, r.nPlusY = (n * 3) % 1000, r.nPlusZ = (n * 7) % 1000;
    r.nMinusX = (n * 5) % 1000, r.nMinusY = (n * 9) % 1000;
    r.chBattery1Temp = static_cast<std::int8_t>(n % 40), r.chBattery2Temp = static_cast<std::int8_t>(n % 35);
    r.chCdsDcDcTemp = static_cast<std::int8_t>(n % 60 - 20), r.chEmpTemp = static_cast<std::int8_t>(n % 50);
    r.nCdsBoot = n % 256, r.nKorvexBoot = n % 200, r.nImagesAvailable = n % 20;
    r.chResetCount = static_cast<std::int8_t>(n % 100), r.chModeLState = static_cast<std::int8_t>(n % 3);
    return r;
}

} // namespace

long long WriteGeneratedLog(const std::string& path, int nLines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::time_t start = 1'770'000'000;
    char uptime[16];
    for (int n = 0; n < nLines; ++n) {
        if (n % 100'000 == 0)
            out << kTelemetryLogHeader;
        if (n % 200'000 == 199'999)
            out << "3, 14, 2026, 16, 5, 9, 7400, 3\n"; // cut short by a crash
        const int pass = n / 600;
        const std::time_t t = start + pass * 5400 + n % 600;
        // Starts at 011:13:46:40; the modulo on days keeps the text within the buffer.
        const long up = 1'000'000 + t - start;
        std::snprintf(uptime, sizeof uptime, "%03ld:%02ld:%02ld:%02ld", up / 86400 % 1000, up / 3600 % 24, up / 60 % 60,
                      up % 60);
        out << FormatTelemetryLogLine(Record(n), CTime(t), 1, uptime, "DL1ABC").str();
    }
    return static_cast<long long>(out.tellp());
}

long ResidentKb()
{
    return StatusKb("VmRSS:");
}

long PeakKb()
{
    return StatusKb("VmHWM:");
}

void ResetPeak()
{
    // Writing 5 lowers the kernel's peak mark to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace nobrel::bench
