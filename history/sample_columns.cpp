/*
 * Keeps a bounded history of samples column by column in fixed-size chunks, dropping the oldest
 * sample when full. Sample i lies at physical position m_nFront + i, whose quotient by K picks the
 * chunk and whose remainder picks the slot. Append also feeds summaries per block and per chunk,
 * from which the extent and value searches answer without reading each sample. The time searches
 * need ascending times, so SortByTime must run first if samples arrived out of order.
 */
#include "sample_columns.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace nobrel::history {

namespace {

constexpr std::size_t K = SampleColumns::kChunkSize;
constexpr std::size_t B = SampleColumns::kBlockSize;
// Blocks must tile a chunk exactly, or the last slots would index past the block arrays.
static_assert(K % B == 0);

} // namespace

// A fresh chunk is allocated without clearing its raw arrays, so a slot may be read only after
// Append has filled it. Suspect values have summaries of their own, which keeps noise out of the
// extremes of the plausible ones.
struct SampleColumns::Chunk {
    std::array<std::int64_t, K> time;
    std::array<std::array<std::int32_t, K>, kQuantityCount> values;
    std::array<std::array<ValueSpan, K / B>, kQuantityCount> blocks; // of the plausible values
    std::array<ValueSpan, kQuantityCount> whole;
    std::array<std::array<ValueSpan, K / B>, kQuantityCount> suspectBlocks;
    std::array<ValueSpan, kQuantityCount> suspectWhole;

    // Note only ever adds to a summary, so old ones must be cleared before a chunk is reused or
    // summarised again.
    void ForgetSummaries()
    {
        blocks = {};
        whole = {};
        suspectBlocks = {};
        suspectWhole = {};
    }
};

// At least one, since with a capacity of 0 the first Append would drop from an empty history and
// wrap m_nSize round.
SampleColumns::SampleColumns(std::size_t nCapacity) : m_nCapacity(std::max<std::size_t>(nCapacity, 1)) {}

// Appending afresh packs the copy from slot 0 and takes no spare chunk along. The plausible ranges
// must be set first, because Append sorts each value into its summary by them.
SampleColumns::SampleColumns(const SampleColumns& other) : SampleColumns(other.m_nCapacity)
{
    m_plausible = other.m_plausible;
    for (std::size_t i = 0; i < other.Size(); ++i)
        Append(other.At(i));
}

SampleColumns::SampleColumns(SampleColumns&&) noexcept = default;
SampleColumns& SampleColumns::operator=(SampleColumns&&) noexcept = default;
SampleColumns::~SampleColumns() = default;

std::size_t SampleColumns::MemoryBytes() const
{
    // The spare chunk counts too, as it stays allocated.
    return (m_chunks.size() + (m_spare ? 1 : 0)) * sizeof(Chunk);
}

SampleColumns::Chunk& SampleColumns::ChunkAt(std::size_t physical) const
{
    return *m_chunks[physical / K];
}

void SampleColumns::Append(const TlmSample& sample)
{
    if (m_nSize == m_nCapacity)
        DropOldest();
    // Worked out after the drop, which may have removed the front chunk and moved every position
    // down by K. With m_nFront at 3 and K - 3 samples held, the position is K and a second chunk
    // is started.
    const std::size_t physical = m_nFront + m_nSize;
    if (physical / K == m_chunks.size()) {
        if (m_spare) {
            m_spare->ForgetSummaries();
            m_chunks.push_back(std::move(m_spare));
        } else {
            m_chunks.push_back(std::make_unique_for_overwrite<Chunk>());
        }
    }
    // Comparing with the previous sample is enough, and equal times still count as sorted.
    // Dropping the samples that broke the order does not set the flag back; SortByTime and Clear
    // do.
    if (m_nSize > 0 && sample.utc < Time(m_nSize - 1))
        m_bSorted = false;
    Chunk& c = *m_chunks.back();
    const std::size_t off = physical % K;
    c.time[off] = sample.utc;
    for (int q = 0; q < kQuantityCount; ++q) {
        const auto uq = static_cast<std::size_t>(q);
        const std::int32_t v = sample.values[uq];
        c.values[uq][off] = v;
        Note(c, q, off, v);
    }
    ++m_nSize;
}

// A value goes into the plausible summaries or the suspect ones, and a missing one into neither,
// so kNoValue never becomes a minimum.
void SampleColumns::Note(Chunk& c, int q, std::size_t off, std::int32_t v)
{
    const auto uq = static_cast<std::size_t>(q);
    if (Counts(q, v)) {
        c.blocks[uq][off / B].Add(v);
        c.whole[uq].Add(v);
    } else if (HasValue(q, v)) {
        c.suspectBlocks[uq][off / B].Add(v);
        c.suspectWhole[uq].Add(v);
    }
}

// The stored values stay as they are; only their split between the two kinds of summary changes,
// so every chunk is gone through again.
void SampleColumns::SetPlausible(const PlausibleTable& plausible)
{
    if (plausible == m_plausible)
        return;
    m_plausible = plausible;
    const std::size_t used = m_nFront + m_nSize;
    // The slots filled in chunk c, from 0 to K: with K + 5 positions used, chunk 0 gets K and
    // chunk 1 gets 5. The inner min keeps the unsigned difference from wrapping.
    for (std::size_t c = 0; c < m_chunks.size(); ++c)
        Summarise(*m_chunks[c], std::min(K, used - std::min(used, c * K)));
}

// The summaries still include the dropped sample. That does no harm because readers use a summary
// only when its whole block or chunk lies inside the range asked for, and a partly dropped one
// never does.
void SampleColumns::DropOldest()
{
    ++m_nFront;
    --m_nSize;
    if (m_nFront == K) {
        // Kept for the next chunk: a bounded history then allocates nothing more.
        m_spare = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_nFront = 0;
    }
}

// Frees the spare chunk as well, but keeps the capacity and the plausible ranges.
void SampleColumns::Clear()
{
    m_chunks.clear();
    m_spare.reset();
    m_nFront = 0;
    m_nSize = 0;
    m_bSorted = true;
}

// The index is not checked here or in Value and At: it must be below Size().
std::int64_t SampleColumns::Time(std::size_t i) const
{
    const std::size_t p = m_nFront + i;
    return ChunkAt(p).time[p % K];
}

std::int32_t SampleColumns::Value(int nQuantity, std::size_t i) const
{
    const std::size_t p = m_nFront + i;
    return ChunkAt(p).values[static_cast<std::size_t>(nQuantity)][p % K];
}

TlmSample SampleColumns::At(std::size_t i) const
{
    const std::size_t p = m_nFront + i;
    const Chunk& c = ChunkAt(p);
    TlmSample s;
    s.utc = c.time[p % K];
    for (std::size_t q = 0; q < s.values.size(); ++q)
        s.values[q] = c.values[q][p % K];
    return s;
}

// nUsed keeps the loop off slots that were never written.
void SampleColumns::Summarise(Chunk& chunk, std::size_t nUsed)
{
    chunk.ForgetSummaries();
    for (int q = 0; q < kQuantityCount; ++q)
        for (std::size_t off = 0; off < nUsed; ++off)
            Note(chunk, q, off, chunk.values[static_cast<std::size_t>(q)][off]);
}

void SampleColumns::SortByTime()
{
    if (m_bSorted)
        return;
    std::vector<std::size_t> order(m_nSize);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so samples of the same second keep their order of arrival. Only indices are sorted,
    // and every column is then rearranged by the same order.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return Time(a) < Time(b); });
    // Column by column, so that only one column is held twice at a time.
    {
        std::vector<std::int64_t> times(m_nSize);
        // Gathered in full before anything is written back, since writing in place would overwrite
        // entries that a later index still has to read.
        for (std::size_t i = 0; i < m_nSize; ++i)
            times[i] = Time(order[i]);
        for (std::size_t i = 0; i < m_nSize; ++i)
            ChunkAt(m_nFront + i).time[(m_nFront + i) % K] = times[i];
    }
    std::vector<std::int32_t> values(m_nSize);
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        for (std::size_t i = 0; i < m_nSize; ++i)
            values[i] = Value(static_cast<int>(q), order[i]);
        for (std::size_t i = 0; i < m_nSize; ++i)
            ChunkAt(m_nFront + i).values[q][(m_nFront + i) % K] = values[i];
    }
    // The summaries belong to positions, and the samples have just changed places.
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        const std::size_t end = std::min(K, m_nFront + m_nSize - c * K);
        Summarise(*m_chunks[c], end);
    }
    m_bSorted = true;
}

// The first sample from `from` on for which before(time) is false: steps of
// 1, 2, 4, ... find a stretch that holds it, halving then finds it there.
template <class Before> std::size_t SampleColumns::Search(std::size_t from, Before before) const
{
    // Needs ascending times; samples before `from` are not looked at. Starting at 0 with the
    // answer at 5, hi goes 0, 1, 3, 7 while lo reaches 4, and halving 4..7 ends at 5. The cost
    // grows with the distance from `from`, so a caller moving forward in time does well to pass
    // its last result.
    std::size_t lo = std::min(from, m_nSize);
    std::size_t hi = lo;
    for (std::size_t step = 1; hi < m_nSize && before(static_cast<double>(Time(hi))); step *= 2) {
        lo = hi + 1;
        hi = std::min(m_nSize, hi + step);
    }
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(static_cast<double>(Time(mid))))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t SampleColumns::LowerBound(double t, std::size_t from) const
{
    return Search(from, [t](double time) { return time < t; });
}

// Skips samples equal to t where LowerBound stops at them, so LowerBound of a start and UpperBound
// of an end enclose both ends.
std::size_t SampleColumns::UpperBound(double t, std::size_t from) const
{
    return Search(from, [t](double time) { return time <= t; });
}

// Block borders are fixed in physical positions, so the matching sample indices shift as old
// samples are dropped. Where rounding down would pass the oldest sample it rounds up: with
// m_nFront at 1, index 0 gives B - 1. The result can lie past the last sample.
std::size_t SampleColumns::NearestBlockStart(std::size_t i) const
{
    const std::size_t r = (m_nFront + i) % B;
    if (r < B / 2)
        return i >= r ? i - r : i + (B - r);
    return i + (B - r);
}

ValueSpan SampleColumns::Extent(int nQuantity, std::size_t begin, std::size_t end) const
{
    return Span(nQuantity, begin, end, false);
}

ValueSpan SampleColumns::SuspectExtent(int nQuantity, std::size_t begin, std::size_t end) const
{
    return Span(nQuantity, begin, end, true);
}

// Takes the largest step that fits: a whole chunk, a whole block, or single samples up to the next
// block border. Positions B - 2 up to 2B + 3 cost two samples, one summary and three samples. An
// empty range returns the span as it was constructed.
ValueSpan SampleColumns::Span(int nQuantity, std::size_t begin, std::size_t end, bool bSuspect) const
{
    ValueSpan span;
    const auto uq = static_cast<std::size_t>(nQuantity);
    std::size_t p = m_nFront + begin;
    const std::size_t pe = m_nFront + std::min(end, m_nSize);
    while (p < pe) {
        const Chunk& c = ChunkAt(p);
        const std::size_t off = p % K;
        if (off == 0 && pe - p >= K) {
            span.Add(bSuspect ? c.suspectWhole[uq] : c.whole[uq]);
            p += K;
        } else if (off % B == 0 && pe - p >= B) {
            span.Add(bSuspect ? c.suspectBlocks[uq][off / B] : c.blocks[uq][off / B]);
            p += B;
        } else {
            // Stops at the border so that the summaries are tried again from there.
            const std::size_t stop = std::min(pe, p - off % B + B);
            for (; p < stop; ++p)
                if (const std::int32_t v = c.values[uq][p % K];
                    bSuspect ? IsSuspect(nQuantity, v) : Counts(nQuantity, v))
                    span.Add(v);
        }
    }
    return span;
}

// Suspect values are passed over as well as missing ones. The clamped end means that none was
// found.
std::size_t SampleColumns::FirstWithValue(int nQuantity, std::size_t begin, std::size_t end) const
{
    end = std::min(end, m_nSize);
    if (!MayLack(nQuantity) || begin >= end)
        return std::min(begin, end);
    const auto uq = static_cast<std::size_t>(nQuantity);
    std::size_t p = m_nFront + begin;
    const std::size_t pe = m_nFront + end;
    while (p < pe) {
        const Chunk& c = ChunkAt(p);
        const std::size_t off = p % K;
        // An empty summary proves that there is nothing to find, so the stretch is skipped;
        // otherwise the samples are tried one by one.
        if (off == 0 && pe - p >= K && c.whole[uq].IsEmpty())
            p += K;
        else if (off % B == 0 && pe - p >= B && c.blocks[uq][off / B].IsEmpty())
            p += B;
        else if (Counts(nQuantity, c.values[uq][off]))
            return p - m_nFront;
        else
            ++p;
    }
    return end;
}

// Mirrors FirstWithValue from the back, with the same clamped end for no match.
std::size_t SampleColumns::LastWithValue(int nQuantity, std::size_t begin, std::size_t end) const
{
    end = std::min(end, m_nSize);
    if (begin >= end)
        return end;
    if (!MayLack(nQuantity))
        return end - 1;
    const auto uq = static_cast<std::size_t>(nQuantity);
    const std::size_t pb = m_nFront + begin;
    std::size_t p = m_nFront + end; // one past the sample looked at
    while (p > pb) {
        const Chunk& c = ChunkAt(p - 1);
        const std::size_t off = (p - 1) % K;
        // As p is one past the sample, a multiple of K or B means that a full chunk or block ends
        // here, and off is its last slot.
        if (p % K == 0 && p - pb >= K && c.whole[uq].IsEmpty())
            p -= K;
        else if (p % B == 0 && p - pb >= B && c.blocks[uq][off / B].IsEmpty())
            p -= B;
        else if (Counts(nQuantity, c.values[uq][off]))
            return p - 1 - m_nFront;
        else
            --p;
    }
    return end;
}

} // namespace nobrel::history
