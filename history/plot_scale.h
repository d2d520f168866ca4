// The plot's axes: ranges kept within bounds whatever the data or the user
// does, and a bounded number of ticks at round values with their labels.
#pragma once

#include <QString>

#include <vector>

namespace nobrel::history {

struct Range {
    double low = 0;
    double high = 1;
    double Span() const { return high - low; }
    double Centre() const { return low + Span() / 2; }
    bool operator==(const Range&) const = default;
};

// Times are seconds since 1970 UTC; a view of them spans at least kMinTimeSpan
// and stays within +-kMaxTime (some 300,000 years: any offset the settings
// can hold). Values stay within +-kMaxValue, far past any 32-bit value, and
// a view of them spans at least a millionth of its size.
inline constexpr double kMinTimeSpan = 10;
inline constexpr double kMaxTime = 1e13;
inline constexpr double kMaxValue = 1e12;

Range BoundedTimeRange(Range r);
Range BoundedValueRange(Range r);

// Never more ticks than this on any axis.
inline constexpr int kMaxTicks = 64;

struct Ticks {
    std::vector<double> at;
    double step = 0;
};

// Multiples of 1, 2 or 5 times a power of ten, at most nMaxCount + 1 of them.
Ticks ValueTicks(Range r, int nMaxCount);
QString ValueLabel(double value, double step);

// Round seconds, minutes, hours and days, then month and year starts (UTC).
Ticks TimeTicks(Range r, int nMaxCount);
QString TimeLabel(double t, double step);
// The date the labels leave out, when they show only the time of day.
QString TimeAxisDate(Range r, double step);

} // namespace nobrel::history
