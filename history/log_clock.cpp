/*
 * Converts between calendar dates and seconds since 1970, and words the results as text. Both
 * directions count days in eras of 400 years, 146097 days, in years that start in March, so that a
 * leap day falls at the very end of a year. Times before 1970 work because the divisions that may
 * meet negative numbers round down.
 */
#include "log_clock.h"

#include <algorithm>
#include <charconv>

namespace nobrel::history {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsLeapYear(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table; IsDate checks that first.
int DaysInMonth(std::int64_t y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Floor division, also for negative numerators.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Plain division cuts towards zero: -1 / 86400 gives 0, but the second before 1970 belongs to
    // day -1.
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Pads with zeros but never shortens, so a five-digit year stays whole. Takes no negative numbers:
// the zeros would land before the minus. Returns the place after the last digit and writes no
// terminator.
char* Digits(char* p, std::int64_t n, int width)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    for (auto len = end - digits; len < width; ++len)
        *p++ = '0';
    for (const char* q = digits; q != end; ++q)
        *p++ = *q;
    return p;
}

} // namespace

bool IsDate(std::int64_t nYear, int nMonth, int nDay)
{
    return nMonth >= 1 && nMonth <= 12 && nDay >= 1 && nDay <= DaysInMonth(nYear, nMonth);
}

std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    // January and February count to the year before.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
    // 719468, which leaves day 0.
    return era * 146097 + doe - 719468;
}

CivilTime CivilFromUtc(std::int64_t utc)
{
    const std::int64_t days = FloorDiv(utc, kSecondsPerDay);
    // 0 to 86399 even before 1970, as days was rounded down.
    const std::int64_t secs = utc - days * kSecondsPerDay;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February of the next calendar year.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {y, m, d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60)};
}

std::optional<std::int64_t> UtcFromLogClock(int nYear, int nMonth, int nDay, std::int64_t nHour, int nMinute,
                                            int nSecond)
{
    if (!IsDate(nYear, nMonth, nDay))
        return std::nullopt;
    // Hours outside 0 to 23 carry into the neighbouring days: hour 26 on 1 January is 02:00 on the
    // 2nd.
    return DaysFromCivil(nYear, nMonth, nDay) * kSecondsPerDay + nHour * 3600 + std::int64_t{nMinute} * 60 + nSecond;
}

int FormatIsoUtc(std::int64_t utc, char* out)
{
    const CivilTime t = CivilFromUtc(utc);
    char* p = out;
    if (t.nYear < 0)
        *p++ = '-';
    p = Digits(p, t.nYear < 0 ? -t.nYear : t.nYear, 4);
    *p++ = '-';
    p = Digits(p, t.nMonth, 2);
    *p++ = '-';
    p = Digits(p, t.nDay, 2);
    *p++ = 'T';
    p = Digits(p, t.nHour, 2);
    *p++ = ':';
    p = Digits(p, t.nMinute, 2);
    *p++ = ':';
    p = Digits(p, t.nSecond, 2);
    *p++ = 'Z';
    return static_cast<int>(p - out);
}

QString IsoUtc(std::int64_t utc)
{
    char text[kIsoUtcMax];
    return QString::fromLatin1(text, FormatIsoUtc(utc, text));
}

// Hours run up to 47, so the days start at 2 and need no singular. A negative age, as from a clock
// set back, shows as 0 s.
QString AgeText(std::int64_t seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(std::max<std::int64_t>(seconds, 0));
    if (seconds < 3600)
        return QStringLiteral("%1 min").arg(seconds / 60);
    if (seconds < 2 * 86400)
        return QStringLiteral("%1 h").arg(seconds / 3600);
    return QStringLiteral("%1 days").arg(seconds / 86400);
}

} // namespace nobrel::history
