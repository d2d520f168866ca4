// The plot's arithmetic: ticks bounded whatever the range, and lines that
// keep every extreme at a few points per pixel column, broken between passes.
#include "plot_scale.h"
#include "plot_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace nobrel::history;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The range must be the one already bounded, not the one asked for: ticks for an infinite or empty
// request can only be judged against the range really used.
void ExpectSane(const Ticks& ticks, Range bounded, const char* what)
{
    ASSERT_LE(ticks.at.size(), static_cast<std::size_t>(kMaxTicks)) << what;
    EXPECT_TRUE(std::isfinite(ticks.step) && ticks.step > 0) << what;
    for (std::size_t i = 0; i < ticks.at.size(); ++i) {
        // Rounding may put a tick a hair outside its range, so a billionth of the span is allowed;
        // for a span of 2100 that is about 0.000002.
        EXPECT_GE(ticks.at[i], bounded.low - bounded.Span() * 1e-9) << what;
        EXPECT_LE(ticks.at[i], bounded.high + bounded.Span() * 1e-9) << what;
        // Ticks must strictly rise. A step too small for doubles of that size would repeat the
        // same value.
        if (i > 0) {
            EXPECT_GT(ticks.at[i], ticks.at[i - 1]) << what;
        }
    }
}

// Every quantity gets the same value, so a test can trace whichever it likes and overwrite single
// ones.
TlmSample At(std::int64_t time, std::int32_t value)
{
    TlmSample s;
    s.utc = time;
    s.values.fill(value);
    return s;
}

std::size_t Points(const std::vector<Polyline>& lines)
{
    std::size_t n = 0;
    for (const Polyline& line : lines)
        n += line.size();
    return n;
}

} // namespace

TEST(PlotScale, ValueTicksStayFewWhateverTheRange)
{
    // Besides ordinary ranges these hold what a broken or empty plot could ask for: NaN, infinite,
    // reversed and zero-width ranges, and spans tiny beside their values.
    const Range ranges[] = {{0, 1},
                            {INT32_MIN, INT32_MAX},
                            {-1e300, 1e300},
                            {kNaN, 1},
                            {5, 5},
                            {1e12, 1e12},
                            {7400, 7400.0001},
                            {-kInf, kInf},
                            {3, -3},
                            {-0.0, 0.0},
                            {1e-300, 2e-300},
                            {-2147483648.0 - 1e9, -2147483648.0}};
    for (const Range& r : ranges)
        for (int count : {0, 2, 10, 1'000'000}) {
            // ValueTicks gets the raw range and has to bound it itself; this separate call only
            // tells which range the ticks should lie in.
            const Range bounded = BoundedValueRange(r);
            ASSERT_TRUE(std::isfinite(bounded.low) && std::isfinite(bounded.high));
            ASSERT_GT(bounded.Span(), 0);
            const Ticks ticks = ValueTicks(r, count);
            ExpectSane(ticks, bounded, "value");
            // Even a count of 0 must give a tick, while a million must still be held to kMaxTicks.
            EXPECT_GE(ticks.at.size(), 1u);
            for (double v : ticks.at)
                EXPECT_FALSE(ValueLabel(v, ticks.step).isEmpty());
        }
    // A span of 2100 with ten ticks wanted needs a step of at least 210. The round step is 500,
    // giving 6500, 7000 and so on up to 8500.
    const Ticks volts = ValueTicks({6500, 8600}, 10);
    EXPECT_EQ(volts.step, 500);
    EXPECT_EQ(volts.at.front(), 6500);
    EXPECT_EQ(ValueLabel(7000, volts.step), "7000");
    // The decimals follow the step, not the value: a step of 0.05 needs two of them.
    EXPECT_EQ(ValueLabel(0.25, 0.05), "0.25");
}

TEST(PlotScale, TimeTicksAtRoundTimesWhateverTheRange)
{
    const double t0 = 1'800'000'000; // 2027-01-15T08:00:00Z
    const Range ranges[] = {{t0, t0 + 10},    {t0, t0 + 3600},  {t0, t0 + 86400}, {t0, t0 + 30 * 86400},
                            {t0, t0 + 3.2e7}, {t0, t0 + 3.2e9}, {-1e13, 1e13},    {7.7e12, 7.7e12 + 100},
                            {kNaN, t0},       {t0, t0},         {-kInf, kInf},    {1e300, 1e300}};
    for (const Range& r : ranges)
        for (int count : {0, 2, 9, 1'000'000}) {
            const Range bounded = BoundedTimeRange(r);
            // A time range without width, such as t0 to t0, is widened to a least span so that it
            // still has an axis.
            ASSERT_GE(bounded.Span(), kMinTimeSpan);
            const Ticks ticks = TimeTicks(r, count);
            ExpectSane(ticks, bounded, "time");
            for (double t : ticks.at)
                EXPECT_FALSE(TimeLabel(t, ticks.step).isEmpty());
        }
    // The range runs from 08:00:20 to 08:05:20. Its 300 seconds over six ticks ask for 50, which
    // becomes a minute, and the first whole minute inside is 08:01.
    const Ticks minutes = TimeTicks({t0 + 20, t0 + 320}, 6);
    EXPECT_EQ(minutes.step, 60);
    EXPECT_EQ(minutes.at.front(), t0 + 60);
    EXPECT_EQ(TimeLabel(minutes.at.front(), minutes.step), "08:01");
    EXPECT_EQ(TimeAxisDate({t0 + 20, t0 + 320}, minutes.step), "2027-01-15");
    // Some 50 days to a tick become two months. They count from January, so a range starting in
    // mid-January has its first ticks in March and May. Months differ in length, so the labels are
    // checked, not the distances.
    const Ticks months = TimeTicks({t0, t0 + 300 * 86400.0}, 6);
    ASSERT_FALSE(months.at.empty());
    EXPECT_EQ(TimeLabel(months.at.front(), months.step), "2027-03");
    EXPECT_EQ(TimeLabel(months.at[1], months.step), "2027-05");
    // Over about forty years the first tick is at a round year, 2030, and not at the start in
    // 2027.
    const Ticks years = TimeTicks({t0, t0 + 40 * 3.16e7}, 5);
    EXPECT_EQ(TimeLabel(years.at.front(), years.step), "2030");
}

TEST(PlotTrace, AFewPointsPerColumnKeepEveryExtreme)
{
    SampleColumns s(1'000'000);
    // 100,000 samples a second apart; one spike each way hidden among them.
    for (std::int64_t i = 0; i < 100'000; ++i)
        s.Append(At(1'800'000'000 + i, static_cast<std::int32_t>(i % 1000)));
    // The spikes are next to each other and fall in the same column at each width tried, so one
    // column has to keep both its lowest and its highest value. The 5 after them keeps either from
    // being the last sample.
    s.Append(At(1'800'100'000, 0));
    s.Append(At(1'800'100'001, INT32_MAX));
    s.Append(At(1'800'100'002, INT32_MIN));
    s.Append(At(1'800'100'003, 5));
    const Range all{1'800'000'000, 1'800'100'003};
    for (int columns : {1, 7, 800}) {
        const std::vector<Polyline> lines = TraceColumns(s, all, columns).Trace(kMainVoltage);
        ASSERT_EQ(lines.size(), 1u) << columns;
        // At 800 columns this allows 3202 points for 100,004 samples.
        EXPECT_LE(Points(lines), 4u * columns + 2) << columns;
        double low = kInf, high = -kInf;
        for (const QPointF& p : lines.front()) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
            // Here the view begins and ends on a sample, so no point may lie outside it, unlike in
            // the zoomed view below.
            EXPECT_GE(p.x(), all.low);
            EXPECT_LE(p.x(), all.high);
        }
        EXPECT_EQ(low, INT32_MIN) << columns;
        EXPECT_EQ(high, INT32_MAX) << columns;
    }
    // Zoomed in between two samples: the line crosses the whole view.
    const std::vector<Polyline> between = TraceColumns(s, {1'800'000'010.2, 1'800'000'010.8}, 500).Trace(kMainVoltage);
    // No sample lies inside the view. The neighbours at 10 and 11 seconds are kept outside its
    // edges, as without them nothing would be drawn.
    ASSERT_EQ(between.size(), 1u);
    ASSERT_EQ(between.front().size(), 2u);
    EXPECT_EQ(between.front()[0], QPointF(1'800'000'010, 10));
    EXPECT_EQ(between.front()[1], QPointF(1'800'000'011, 11));
}

TEST(PlotTrace, ADenseColumnIsTheExtremesOfItsSamplesWithinAPixel)
{
    // Many samples to a column: each column's bar holds its samples, but for
    // those next to its edges, and lies within those of its neighbours.
    std::mt19937 random(4);
    SampleColumns s(100'000);
    const std::int64_t t0 = 1'800'000'000;
    std::vector<std::int32_t> values;
    for (int i = 0; i < 50'000; ++i) {
        values.push_back(static_cast<std::int32_t>(random() % 100'000) - 50'000);
        s.Append(At(t0 + i, values.back()));
    }
    const int columns = 300; // some 167 samples each
    const Range all{static_cast<double>(t0), static_cast<double>(t0 + 49'999)};
    const std::vector<Polyline> lines = TraceColumns(s, all, columns).Trace(kMainVoltage);
    ASSERT_EQ(lines.size(), 1u);
    const Polyline& line = lines.front();
    // Exactly two points to a column let the loop below find column c at 2c and 2c + 1, so a
    // different size must end the test here.
    ASSERT_EQ(line.size(), 2u * columns);
    const double width = all.Span() / columns;
    // The reference is found by going through all the samples from one edge up to but not
    // including the other. Without samples it returns infinities the wrong way round, which the
    // comparisons below always accept.
    auto extremes = [&](double from, double to) {
        std::pair<double, double> e{kInf, -kInf};
        for (int i = 0; i < 50'000; ++i)
            if (t0 + i >= from && t0 + i < to)
                e = {std::min<double>(e.first, values[i]), std::max<double>(e.second, values[i])};
        return e;
    };
    for (int c = 0; c < columns; ++c) {
        const double from = all.low + c * width;
        // Either end of the bar may come first in the line, so the pair is sorted before
        // comparing.
        const double low = std::min(line[2 * c].y(), line[2 * c + 1].y());
        const double high = std::max(line[2 * c].y(), line[2 * c + 1].y());
        // Near 1.8e9 neighbouring doubles are about 2.4e-7 apart, so the column's middle can't be
        // checked much more closely than this.
        EXPECT_NEAR(line[2 * c].x(), from + width / 2, 1e-6);
        // A column's edge may be off by half a block. The bar must therefore hold the samples
        // further in than that, and hold nothing from beyond the neighbouring columns. Samples are
        // a second apart, so a block's size in samples is also its length in seconds.
        const auto inner = extremes(from + SampleColumns::kBlockSize / 2, from + width - SampleColumns::kBlockSize / 2);
        const auto outer = extremes(from - width, from + 2 * width);
        EXPECT_LE(low, inner.first) << c;
        EXPECT_GE(high, inner.second) << c;
        EXPECT_GE(low, outer.first) << c;
        EXPECT_LE(high, outer.second) << c;
    }
}

TEST(PlotTrace, PassesAndMissingValuesAreGapsNotLines)
{
    SampleColumns s(1000);
    const std::int64_t t0 = 1'800'000'000;
    auto pass = [&](std::int64_t from, int n) {
        for (int i = 0; i < n; ++i)
            s.Append(At(from + i, 7400 + i));
    };
    pass(t0, 10);
    // The first pass ends at t0 + 9, so this one starts kGapSeconds later and ends at t0 + 18 +
    // kGapSeconds. The next starts kGapSeconds + 1 after that, just enough to break the line.
    pass(t0 + 9 + kGapSeconds, 10);          // exactly a gap apart: still one pass
    pass(t0 + 18 + 2 * kGapSeconds + 1, 10); // a second more: a new one
    pass(t0 + 7200, 10);                     // the next pass, two hours on
    // The times run on without a gap from 7209 to 7211; only the uptime is missing in between.
    // That breaks the uptime's line and leaves the other quantities whole.
    TlmSample noUptime = At(t0 + 7210, 7500);
    noUptime.values[kUptime] = kNoValue;
    s.Append(noUptime);
    pass(t0 + 7211, 3);

    const Range all{static_cast<double>(t0), static_cast<double>(t0 + 7214)};
    // Wherever a column is shorter than the gaps; in wider ones a gap is inside one column.
    for (int columns : {1000, 20000})
        EXPECT_EQ(TraceColumns(s, all, columns).Trace(kMainVoltage).size(), 3u) << columns;
    // At 20,000 columns each is about a third of a second wide, so many lie empty between samples
    // of the same pass. Those must not break the line; only the missing uptime adds a fourth
    // piece.
    EXPECT_EQ(TraceColumns(s, all, 20000).Trace(kUptime).size(), 4u);
    // Five columns are some 1443 seconds wide each, so the short gap disappears inside the first
    // and only the one of nearly two hours still shows.
    EXPECT_EQ(TraceColumns(s, all, 5).Trace(kMainVoltage).size(), 2u);
    // Between passes: the last point before and the first after, each alone.
    EXPECT_EQ(TraceColumns(s, {static_cast<double>(t0 + 3000), static_cast<double>(t0 + 4000)}, 100)
                  .Trace(kMainVoltage)
                  .size(),
              2u);
}

// A suspect value is no point of the line, and no extreme of it: it is a mark
// of its own, at the column it falls in.
TEST(PlotTrace, SuspectValuesAreMarksNotPartsOfTheLine)
{
    SampleColumns s(1000);
    PlausibleTable plausible{};
    plausible[kMainCurrent] = {0, 5000};
    // Set before the first sample, so that it applies to all of them. The other quantities keep
    // the default entry, under which the voltage has no suspects.
    s.SetPlausible(plausible);
    const std::int64_t t0 = 1'800'000'000;
    for (int i = 0; i < 300; ++i) {
        TlmSample sample = At(t0 + i, 500 + i % 7);
        // Even with three columns, each about 99.7 seconds wide, samples 100 and 200 fall in
        // different ones, so two marks are due at each width.
        if (i == 100)
            sample.values[kMainCurrent] = 329206;
        if (i == 200)
            sample.values[kMainCurrent] = -4;
        s.Append(sample);
    }
    const Range all{static_cast<double>(t0), static_cast<double>(t0 + 299)};
    for (int columns : {3, 50, 1000}) {
        const TraceColumns trace(s, all, columns);
        for (const Polyline& line : trace.Trace(kMainCurrent))
            for (const QPointF& p : line)
                ASSERT_TRUE(p.y() >= 500 && p.y() <= 506) << columns << ": " << p.y();
        const std::vector<QPointF> marks = trace.Suspects(kMainCurrent);
        ASSERT_EQ(marks.size(), 2u) << columns;
        EXPECT_EQ(marks[0].y(), 329206);
        EXPECT_EQ(marks[1].y(), -4);
        // A mark may be off by its column's width plus a second: 101 seconds at three columns, 1.3
        // at a thousand.
        EXPECT_LT(std::abs(marks[0].x() - (t0 + 100)), 300.0 / columns + 1);
        EXPECT_TRUE(trace.Suspects(kMainVoltage).empty());
    }
    // The two extents are kept apart, so a single wild value can't stretch the range of the
    // plausible ones.
    EXPECT_EQ(s.Extent(kMainCurrent, 0, s.Size()).high, 506);
    EXPECT_EQ(s.SuspectExtent(kMainCurrent, 0, s.Size()).high, 329206);
}
