// Samples column by column, in chunks: the times, and each quantity's values
// as the integers they are. Every chunk also keeps the lowest and highest
// value of each run of kBlockSize samples and of the whole chunk, so that the
// extremes of any stretch are found in a few steps whatever its length: what
// the plot needs for every pixel column. Those extremes, and the samples
// "with a value", take in plausible values only; the suspect ones (outside
// the quantity's plausible range) have extremes of their own. Bounded: past
// the capacity the oldest samples go.
#pragma once

#include "sample.h"

#include <cstddef>
#include <deque>
#include <memory>

namespace nobrel::history {

// The extremes of some values; empty (low > high) when there are none.
struct ValueSpan {
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();

    bool IsEmpty() const { return low > high; }
    void Add(std::int32_t v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void Add(const ValueSpan& other)
    {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
    }
};

class SampleColumns {
public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kBlockSize = 64;

    explicit SampleColumns(std::size_t nCapacity);
    SampleColumns(const SampleColumns& other);
    SampleColumns(SampleColumns&&) noexcept;
    SampleColumns& operator=(SampleColumns&&) noexcept;
    SampleColumns& operator=(const SampleColumns&) = delete;
    ~SampleColumns();

    std::size_t Size() const { return m_nSize; }
    bool Empty() const { return m_nSize == 0; }
    std::size_t Capacity() const { return m_nCapacity; }
    // Bytes held for the samples, whether used yet or not.
    std::size_t MemoryBytes() const;

    void Append(const TlmSample& sample);
    void Clear();

    // Every value is plausible until told otherwise; a change works out the
    // extremes again.
    void SetPlausible(const PlausibleTable& plausible);
    const PlausibleTable& PlausibleRanges() const { return m_plausible; }
    // A value that is there but outside its quantity's plausible range.
    bool IsSuspect(int nQuantity, std::int32_t v) const
    {
        return HasValue(nQuantity, v) && !m_plausible[static_cast<std::size_t>(nQuantity)].Holds(v);
    }

    std::int64_t Time(std::size_t i) const;
    std::int32_t Value(int nQuantity, std::size_t i) const;
    TlmSample At(std::size_t i) const;
    TlmSample Back() const { return At(m_nSize - 1); }

    // Whether the times never decrease; SortByTime makes them so, keeping the
    // order of samples with the same time.
    bool IsSorted() const { return m_bSorted; }
    void SortByTime();

    // The first sample, from `from` on, whose time is not before t (LowerBound)
    // or is after t (UpperBound); Size() when none. Searched outwards from
    // `from`, so a near answer is found in a few steps. On samples out of time
    // order some sample from `from` on, never past the end.
    std::size_t LowerBound(double t, std::size_t from = 0) const;
    std::size_t UpperBound(double t, std::size_t from = 0) const;

    // The sample nearest to i that begins a run of kBlockSize, whose extremes are kept.
    std::size_t NearestBlockStart(std::size_t i) const;

    // Over the samples [begin, end): the extremes of the quantity's plausible
    // values and of its suspect ones, and the first and last sample with a
    // plausible value (end when there is none).
    ValueSpan Extent(int nQuantity, std::size_t begin, std::size_t end) const;
    ValueSpan SuspectExtent(int nQuantity, std::size_t begin, std::size_t end) const;
    std::size_t FirstWithValue(int nQuantity, std::size_t begin, std::size_t end) const;
    std::size_t LastWithValue(int nQuantity, std::size_t begin, std::size_t end) const;

private:
    struct Chunk;
    Chunk& ChunkAt(std::size_t physical) const;
    void DropOldest();
    void Summarise(Chunk& chunk, std::size_t nUsed);
    void Note(Chunk& chunk, int nQuantity, std::size_t off, std::int32_t v);
    bool Counts(int nQuantity, std::int32_t v) const
    {
        return HasValue(nQuantity, v) && m_plausible[static_cast<std::size_t>(nQuantity)].Holds(v);
    }
    // Whether some sample of the quantity may hold no plausible value.
    bool MayLack(int nQuantity) const
    {
        return nQuantity == kUptime || !(m_plausible[static_cast<std::size_t>(nQuantity)] == Plausible{});
    }
    ValueSpan Span(int nQuantity, std::size_t begin, std::size_t end, bool bSuspect) const;
    template <class Before> std::size_t Search(std::size_t from, Before before) const;

    std::size_t m_nCapacity;
    std::size_t m_nFront = 0; // samples of the first chunk gone already
    std::size_t m_nSize = 0;
    bool m_bSorted = true;
    PlausibleTable m_plausible{};
    std::deque<std::unique_ptr<Chunk>> m_chunks;
    std::unique_ptr<Chunk> m_spare; // the oldest chunk once emptied, for the next
};

} // namespace nobrel::history
