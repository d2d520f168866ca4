// Dates and times as the log writes them and as the history holds them:
// whole seconds since 1970-01-01 UTC on the proleptic Gregorian calendar,
// computed in 64 bits so that no column or offset can overflow them.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace nobrel::history {

bool IsDate(std::int64_t nYear, int nMonth, int nDay);
// Days from 1970-01-01 to an existing date (negative before it).
std::int64_t DaysFromCivil(std::int64_t nYear, int nMonth, int nDay);

struct CivilTime {
    std::int64_t nYear;
    int nMonth, nDay, nHour, nMinute, nSecond;
};
CivilTime CivilFromUtc(std::int64_t utc);

// The log's clock columns as UTC: the hour column is the local hour plus the
// offset to UTC, not wrapped, on the local date; so the local date at 00:00
// plus that many hours is the UTC time. Nothing when the date does not exist.
std::optional<std::int64_t> UtcFromLogClock(int nYear, int nMonth, int nDay, std::int64_t nHour, int nMinute,
                                            int nSecond);

// ISO 8601 to the second: 2027-01-01T04:15:07Z (a year past 9999 takes more
// digits, one before year 1 a sign). FormatIsoUtc writes it into `out`, which
// holds kIsoUtcMax characters, and returns its length.
inline constexpr int kIsoUtcMax = 40;
int FormatIsoUtc(std::int64_t utc, char* out);
QString IsoUtc(std::int64_t utc);

// "45 s", "3 min", "5 h", "2 days": how long a number of seconds is, rounded down.
QString AgeText(std::int64_t seconds);

} // namespace nobrel::history
