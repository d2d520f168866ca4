// One update as the history holds it: its UTC time to the second and every
// quantity as the whole number the log holds.
#pragma once

#include "quantities.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nobrel::history {

// Only the uptime can lack a value (before the station's first uptime frame
// its columns read "Upt", "me", ...); it then holds this. Any other quantity
// may take every 32-bit value, this one included.
inline constexpr std::int32_t kNoValue = std::numeric_limits<std::int32_t>::min();

struct TlmSample {
    std::int64_t utc = 0; // seconds since 1970-01-01 00:00:00 UTC
    std::array<std::int32_t, kQuantityCount> values{};
    bool operator==(const TlmSample&) const = default;
};

inline bool HasValue(int nQuantity, std::int32_t value)
{
    return nQuantity != kUptime || value != kNoValue;
}

// The values a quantity can plausibly take. A value outside them is
// suspect: noise that happened to frame correctly. It is kept as it came,
// but left out of the extremes a plot scales to and drawn apart.
struct Plausible {
    std::int32_t low = std::numeric_limits<std::int32_t>::min();
    std::int32_t high = std::numeric_limits<std::int32_t>::max();
    bool Holds(std::int32_t v) const { return v >= low && v <= high; }
    bool operator==(const Plausible&) const = default;
};
using PlausibleTable = std::array<Plausible, kQuantityCount>;

// The value as a number; NaN where there is none.
inline double ValueOf(const TlmSample& s, int nQuantity)
{
    const std::int32_t v = s.values[static_cast<std::size_t>(nQuantity)];
    return HasValue(nQuantity, v) ? double(v) : std::numeric_limits<double>::quiet_NaN();
}

} // namespace nobrel::history
