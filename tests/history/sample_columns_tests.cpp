// The columns against a plain walk over the same samples: extremes, first
// and last values and time searches over any stretch, past the capacity and
// after sorting.
#include "sample_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace nobrel::history;

namespace {

// The reference model: a plain vector searched from end to end, slow but easy to see through.
// Tests must make each change to both this and the columns, including the plausible ranges and the
// samples dropped at the front.
struct Plain {
    std::vector<TlmSample> samples;
    PlausibleTable plausible{};

    std::int32_t At(int q, std::size_t i) const { return samples[i].values[static_cast<std::size_t>(q)]; }
    // A value counts when it is present and inside its plausible range. The searches for a first
    // or last value use this too, so they pass over suspect values as well as missing ones.
    bool Counts(int q, std::int32_t v) const
    {
        return HasValue(q, v) && plausible[static_cast<std::size_t>(q)].Holds(v);
    }
    // Covers b up to but not including e. HasValue is asked again here because Counts is false for
    // a missing value too, and with suspect set such a value would otherwise get into the span.
    ValueSpan Extent(int q, std::size_t b, std::size_t e, bool suspect = false) const
    {
        ValueSpan span;
        for (std::size_t i = b; i < e; ++i)
            if (const std::int32_t v = At(q, i); HasValue(q, v) && Counts(q, v) != suspect)
                span.Add(v);
        return span;
    }
    std::size_t First(int q, std::size_t b, std::size_t e) const
    {
        for (std::size_t i = b; i < e; ++i)
            if (Counts(q, At(q, i)))
                return i;
        return e;
    }
    // Gives e when nothing is found, just as First does, so callers have one value to test for.
    // The index runs one ahead because it is unsigned: for b = 2 and e = 5 it looks at 4, 3 and 2,
    // and b = 0 can't wrap around.
    std::size_t Last(int q, std::size_t b, std::size_t e) const
    {
        for (std::size_t i = e; i > b; --i)
            if (Counts(q, At(q, i - 1)))
                return i - 1;
        return e;
    }
};

void ExpectSameSpan(const ValueSpan& got, const ValueSpan& want)
{
    ASSERT_EQ(got.IsEmpty(), want.IsEmpty());
    // The bounds of an empty span mean nothing, so they are left uncompared.
    if (!want.IsEmpty()) {
        ASSERT_EQ(got.low, want.low);
        ASSERT_EQ(got.high, want.high);
    }
}

// Full-range values; the uptime missing in long runs, as before a first uptime frame.
TlmSample RandomSample(std::mt19937& random, std::int64_t time)
{
    TlmSample s;
    s.utc = time;
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    for (auto& v : s.values)
        v = any(random);
    // Brought down to -128..127, so many samples share the same extreme.
    s.values[kBattery1Temp] = static_cast<std::int8_t>(s.values[kBattery1Temp]);
    // Out of every 2100 seconds, 700 in a row have no uptime, which makes stretches with no value
    // at all.
    s.values[kUptime] = (time / 700) % 3 == 0 ? kNoValue : static_cast<std::int32_t>(time % 100000);
    return s;
}

// Compares sizes, some whole samples and 300 random stretches. The generator is passed by
// reference, so each call goes on to new stretches.
void ExpectSameAs(const SampleColumns& columns, const Plain& plain, std::mt19937& random)
{
    ASSERT_EQ(columns.Size(), plain.samples.size());
    for (std::size_t i = 0; i < plain.samples.size(); i += 997)
        ASSERT_EQ(columns.At(i), plain.samples[i]) << i;
    // The upper bound is included, so a stretch may end at, or even start at, the end of the
    // columns. Both ends may be equal, which tests the empty stretch.
    std::uniform_int_distribution<std::size_t> index(0, columns.Size());
    for (int k = 0; k < 300; ++k) {
        std::size_t b = index(random);
        std::size_t e = index(random);
        if (b > e)
            std::swap(b, e);
        // Lengths from 0 to 69; k = 72 gives 2. Random ends alone would rarely be this close
        // together.
        if (k % 3 == 0)
            e = std::min(columns.Size(), b + k % 70); // short stretches inside a block
        // One quantity over the full range, one with few distinct values and one with long gaps.
        for (int q : {int(kMainVoltage), int(kBattery1Temp), int(kUptime)}) {
            SCOPED_TRACE(std::to_string(b) + ".." + std::to_string(e) + " q" + std::to_string(q));
            ExpectSameSpan(columns.Extent(q, b, e), plain.Extent(q, b, e));
            ExpectSameSpan(columns.SuspectExtent(q, b, e), plain.Extent(q, b, e, /*suspect*/ true));
            ASSERT_EQ(columns.FirstWithValue(q, b, e), plain.First(q, b, e)) << b << ".." << e << " q" << q;
            ASSERT_EQ(columns.LastWithValue(q, b, e), plain.Last(q, b, e)) << b << ".." << e << " q" << q;
        }
    }
}

} // namespace

TEST(SampleColumns, AnyStretchAgreesWithAPlainWalk)
{
    std::mt19937 random(11);
    // Past the capacity several times over, so that the front moves through chunks.
    const std::size_t capacity = SampleColumns::kChunkSize * 3 + 100;
    SampleColumns columns(capacity);
    Plain plain;
    std::int64_t time = 1'800'000'000;
    for (int round = 0; round < 4; ++round) {
        // The first round checks nearly empty columns with 5 samples. The later ones add 37, 74
        // and 111 less than the capacity, so the front stops at a different place each time.
        const int n = round == 0 ? 5 : static_cast<int>(capacity) - 37 * round;
        for (int i = 0; i < n; ++i) {
            // Steps of 1 and 2 in turn keep the times rising without repeats, which the exact
            // indices expected from the searches below depend on.
            time += 1 + i % 2;
            const TlmSample s = RandomSample(random, time);
            columns.Append(s);
            plain.samples.push_back(s);
            if (plain.samples.size() > capacity)
                plain.samples.erase(plain.samples.begin());
        }
        ExpectSameAs(columns, plain, random);
    }
    EXPECT_TRUE(columns.IsSorted());
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, columns.Size() / 2, columns.Size() - 1}) {
        const double t = static_cast<double>(columns.Time(i));
        EXPECT_EQ(columns.LowerBound(t), i);
        EXPECT_EQ(columns.UpperBound(t), i + 1);
        // Half a second later lies before the next sample, as the times are at least 1 apart.
        EXPECT_EQ(columns.LowerBound(t + 0.5), i + 1);
    }
    // These lie far outside 64-bit integers, so the search can't simply convert its argument to
    // one.
    EXPECT_EQ(columns.LowerBound(-1e300), 0u);
    EXPECT_EQ(columns.UpperBound(1e300), columns.Size());
}

TEST(SampleColumns, SortingKeepsTheOrderOfEqualTimesAndTheExtremes)
{
    std::mt19937 random(5);
    SampleColumns columns(100000);
    Plain plain;
    for (int i = 0; i < 20000; ++i) {
        // Three runs that overlap in time, as runs with different offsets do.
        const TlmSample s = RandomSample(random, 1'800'000'000 + (i % 7000) / 2);
        // Each second is shared by two neighbours and comes back in the later runs: samples 0, 1,
        // 7000, 7001, 14000 and 14001 all have the same time.
        columns.Append(s);
        plain.samples.push_back(s);
    }
    EXPECT_FALSE(columns.IsSorted());
    columns.SortByTime();
    EXPECT_TRUE(columns.IsSorted());
    // Has to be the stable sort: the samples of one second differ in their values, so another
    // order among them would fail the comparison.
    std::stable_sort(plain.samples.begin(), plain.samples.end(),
                     [](const TlmSample& a, const TlmSample& b) { return a.utc < b.utc; });
    ExpectSameAs(columns, plain, random);
}

// Values outside the plausible range are left out of the extremes and of the
// samples with a value, and have extremes of their own, also once the ranges
// change under samples held and past the capacity.
TEST(SampleColumns, SuspectValuesHaveExtremesOfTheirOwn)
{
    std::mt19937 random(17);
    const std::size_t capacity = SampleColumns::kChunkSize * 2 + 300;
    SampleColumns columns(capacity);
    Plain plain;
    PlausibleTable narrow{};
    narrow[kMainVoltage] = {-1'000'000'000, 1'000'000'000}; // about half the random values are out
    narrow[kBattery1Temp] = {-40, 70};
    std::int64_t time = 1'800'000'000;
    auto append = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const TlmSample s = RandomSample(random, ++time);
            columns.Append(s);
            plain.samples.push_back(s);
            if (plain.samples.size() > capacity)
                plain.samples.erase(plain.samples.begin());
        }
    };
    // Set before the first sample, so this part tests the ranges as they apply while appending.
    columns.SetPlausible(narrow);
    plain.plausible = narrow;
    append(3000);
    ExpectSameAs(columns, plain, random);
    EXPECT_TRUE(columns.IsSuspect(kMainVoltage, 1'000'000'001));
    // The upper limit itself still belongs to the range.
    EXPECT_FALSE(columns.IsSuspect(kMainVoltage, 1'000'000'000));
    // A missing value is not suspect, it is simply absent.
    EXPECT_FALSE(columns.IsSuspect(kUptime, kNoValue));

    // Other ranges under the samples held; then past the capacity.
    narrow[kMainVoltage] = {0, INT32_MAX};
    narrow[kUptime] = {0, 50000};
    columns.SetPlausible(narrow);
    plain.plausible = narrow;
    ExpectSameAs(columns, plain, random);
    // Enough to push out every sample appended before, so all that is left came in under the new
    // ranges.
    append(static_cast<int>(capacity));
    ExpectSameAs(columns, plain, random);
    // A copy takes the ranges along with the samples; without them its suspect values would be
    // judged differently.
    const SampleColumns copy(columns);
    EXPECT_EQ(copy.PlausibleRanges(), narrow);
    ExpectSameAs(copy, plain, random);
}

TEST(SampleColumns, ACopyHoldsTheSameSamples)
{
    std::mt19937 random(3);
    SampleColumns columns(SampleColumns::kChunkSize);
    for (int i = 0; i < 5000; ++i)
        columns.Append(RandomSample(random, i));
    const SampleColumns copy(columns);
    ASSERT_EQ(copy.Size(), columns.Size());
    for (std::size_t i = 0; i < copy.Size(); ++i)
        ASSERT_EQ(copy.At(i), columns.At(i));
    // The extremes are asked for as well, since equal samples alone don't show that a search over
    // the copy works.
    EXPECT_EQ(copy.Extent(kMainVoltage, 0, copy.Size()).low, columns.Extent(kMainVoltage, 0, copy.Size()).low);
}
