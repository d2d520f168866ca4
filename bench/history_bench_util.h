// For the history benchmarks: a generated telemetry log in the writer's own
// format, and the process's memory as Linux reports it.
#pragma once

#include <string>

namespace nobrel::bench {

// Passes of ten minutes, a line a second, an orbit apart; a header every
// 100,000 lines (a run of the station each), and a damaged line every
// 200,000. Returns the file's size in bytes.
long long WriteGeneratedLog(const std::string& path, int nLines);

long ResidentKb(); // VmRSS
long PeakKb();     // VmHWM, since the last ResetPeak
void ResetPeak();

double Seconds(); // a steady clock

} // namespace nobrel::bench
