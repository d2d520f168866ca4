/*
 * Keeps axis ranges usable and places ticks on them at round values. A range is first bounded,
 * then its span divided by the wanted count gives the least step, which is rounded up to a round
 * one. Ticks are plain multiples of that step, or month starts where months and years are too
 * uneven for that. The step goes back with the ticks, and the label functions need that same step
 * to choose their decimals or date fields.
 */
#include "plot_scale.h"

#include "log_clock.h"

#include <algorithm>
#include <cmath>

namespace nobrel::history {

namespace {

constexpr double kDay = 86400;
constexpr double kMonth = 30 * kDay; // for choosing a step only
constexpr double kYear = 365.2425 * kDay;
// Must ascend, as TimeTicks takes the first step that is large enough.
constexpr double kSecondSteps[] = {1,    2,    5,    10,    15,    30,    60,   120,      300,      600,      900,
                                   1800, 3600, 7200, 10800, 21600, 43200, kDay, 2 * kDay, 7 * kDay, 14 * kDay};
constexpr int kMonthSteps[] = {1, 2, 3, 6};

// Puts a range in order, inside +-nMax and at least nMinSpan wide, growing it about its centre:
// 100 to 104 with a least span of 10 becomes 97 to 107.
Range Bounded(Range r, double nMax, double nMinSpan)
{
    // NaN would slip through the comparisons and clamps below.
    if (!std::isfinite(r.low) || !std::isfinite(r.high))
        r = {0, 1};
    if (r.low > r.high)
        std::swap(r.low, r.high);
    r.low = std::clamp(r.low, -nMax, nMax);
    r.high = std::clamp(r.high, -nMax, nMax);
    if (r.Span() < nMinSpan) {
        // Moves the centre in from the limits, so the widened range cannot cross them.
        const double centre = std::clamp(r.Centre(), -nMax + nMinSpan, nMax - nMinSpan);
        r = {centre - nMinSpan / 2, centre + nMinSpan / 2};
    }
    return r;
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double NiceStep(double raw)
{
    // The step wanted must be above 0 for the logarithm. For 30 the magnitude is 10 and the result
    // 50; for 70 no factor is enough, and it is 100.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= raw)
            return factor * magnitude;
    return 10 * magnitude;
}

// At least 1, as callers divide by it; one below kMaxTicks, because n steps can hold n + 1 ticks.
int Count(int nMaxCount)
{
    return std::clamp(nMaxCount, 1, kMaxTicks - 1);
}

// Ticks at multiples of a step, from the first at or above r.low.
Ticks Multiples(Range r, double step)
{
    Ticks ticks{{}, step};
    const double first = std::ceil(r.low / step) * step;
    for (int i = 0; i < kMaxTicks; ++i) {
        // Multiplied out rather than summed, so rounding errors do not pile up.
        double t = first + i * step;
        if (t > r.high)
            break;
        // Turns a negative zero or a tiny rounding remainder into plain 0 for the label.
        if (std::abs(t) < step * 1e-9)
            t = 0;
        ticks.at.push_back(t);
    }
    return ticks;
}

// Rounds the year down for negative counts too: -1 is December of year -1.
double MonthStart(std::int64_t nMonths) // since year 0
{
    const std::int64_t year = nMonths >= 0 ? nMonths / 12 : -((-nMonths + 11) / 12);
    const int month = static_cast<int>(nMonths - year * 12) + 1;
    return static_cast<double>(DaysFromCivil(year, month, 1)) * kDay;
}

Ticks MonthTicks(Range r, std::int64_t nStepMonths)
{
    const CivilTime from = CivilFromUtc(static_cast<std::int64_t>(std::floor(r.low)));
    const std::int64_t months = from.nYear * 12 + from.nMonth - 1;
    // The first month start on a multiple of the step, at or after r.low.
    std::int64_t m = (months >= 0 ? months / nStepMonths : -((-months + nStepMonths - 1) / nStepMonths)) * nStepMonths;
    Ticks ticks{{}, static_cast<double>(nStepMonths) * kMonth};
    for (int i = 0; i < 2 * kMaxTicks && static_cast<int>(ticks.at.size()) < kMaxTicks; ++i, m += nStepMonths) {
        const double t = MonthStart(m);
        if (t > r.high)
            break;
        // The start was rounded down to a multiple and may lie before the range: with a step of 3
        // and a range from mid-February, January is passed over and April comes first.
        if (t >= r.low)
            ticks.at.push_back(t);
    }
    return ticks;
}

QString Two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString Date(const CivilTime& c)
{
    return QStringLiteral("%1-%2-%3").arg(c.nYear).arg(Two(c.nMonth), Two(c.nDay));
}

} // namespace

Range BoundedTimeRange(Range r)
{
    return Bounded(r, kMaxTime, kMinTimeSpan);
}

Range BoundedValueRange(Range r)
{
    r = Bounded(r, kMaxValue, 1e-6);
    // At 1e9 a range of no width grows to 1000, a millionth of its size, not just to 1e-6.
    const double least = std::max(std::abs(r.low), std::abs(r.high)) * 1e-6;
    if (r.Span() < least)
        r = Bounded({r.Centre() - least / 2, r.Centre() + least / 2}, kMaxValue, 1e-6);
    return r;
}

Ticks ValueTicks(Range r, int nMaxCount)
{
    r = BoundedValueRange(r);
    // From 0 to 100 with a count of 5 the step is 20, giving six ticks.
    return Multiples(r, NiceStep(r.Span() / Count(nMaxCount)));
}

QString ValueLabel(double value, double step)
{
    // A step of 0.05 needs two decimals, 0.5 one, and 20 none.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 9);
    return QString::number(value, 'f', decimals);
}

Ticks TimeTicks(Range r, int nMaxCount)
{
    r = BoundedTimeRange(r);
    const double raw = r.Span() / Count(nMaxCount);
    // A day with a count of 8 asks for 10800 s and gets exactly that, three hours.
    for (double step : kSecondSteps)
        if (step >= raw)
            return Multiples(r, step);
    for (int months : kMonthSteps)
        if (months * kMonth >= raw)
            return MonthTicks(r, months);
    // Just over 180 days is about 0.49 years, which rounds to 0.5; a whole year is the least here,
    // and larger steps are whole as well.
    const double years = std::max(1.0, NiceStep(raw / kYear));
    if (years < 1e6)
        return MonthTicks(r, static_cast<std::int64_t>(years) * 12);
    return Multiples(r, years * kYear); // far beyond any calendar use: plain multiples
}

QString TimeLabel(double t, double step)
{
    const CivilTime c = CivilFromUtc(static_cast<std::int64_t>(std::floor(t)));
    if (step < 60)
        return QStringLiteral("%1:%2:%3").arg(Two(c.nHour), Two(c.nMinute), Two(c.nSecond));
    if (step < kDay)
        return QStringLiteral("%1:%2").arg(Two(c.nHour), Two(c.nMinute));
    if (step < kMonth)
        return Date(c);
    // Year steps arrive as multiples of 12 * kMonth, so a one-year step just fails this test and
    // shows the year alone.
    if (step < 12 * kMonth)
        return QStringLiteral("%1-%2").arg(c.nYear).arg(Two(c.nMonth));
    return QString::number(c.nYear);
}

QString TimeAxisDate(Range r, double step)
{
    if (step >= kDay)
        return {};
    // Bounded as in TimeTicks, so the date belongs to the left edge the ticks were made for.
    return Date(CivilFromUtc(static_cast<std::int64_t>(std::floor(BoundedTimeRange(r).low))));
}

} // namespace nobrel::history
