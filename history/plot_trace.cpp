#include "plot_trace.h"

#include <algorithm>
#include <cmath>

namespace nobrel::history {

TraceColumns::TraceColumns(const SampleColumns& samples, Range time, int nColumns) : m_samples(samples), m_time(time)
{
    nColumns = std::max(nColumns, 1);
    m_bounds.reserve(static_cast<std::size_t>(nColumns) + 1);
    const double width = time.Span() / nColumns;
    // Each column's first sample searched from the one before: a few steps apiece.
    for (int c = 0; c < nColumns; ++c)
        m_bounds.push_back(samples.LowerBound(time.low + c * width, c > 0 ? m_bounds.back() : 0));
    m_bounds.push_back(samples.UpperBound(time.high, m_bounds.back()));
    // Where columns hold many samples, a boundary moved to the nearest run whose
    // extremes are kept spares a walk over single samples; the samples moved
    // stay within a pixel of their time.
    for (std::size_t c = 1; c + 1 < m_bounds.size(); ++c) {
        constexpr std::size_t kRun = SampleColumns::kBlockSize;
        if (m_bounds[c] - m_bounds[c - 1] >= kRun && m_bounds[c + 1] - m_bounds[c] >= kRun)
            m_bounds[c] = samples.NearestBlockStart(m_bounds[c]);
    }
}

std::vector<Polyline> TraceColumns::Trace(int q) const
{
    std::vector<Polyline> lines;
    const std::size_t none = m_samples.Size();
    std::size_t last = none; // the sample the current line ends at
    auto value = [&](std::size_t i) { return static_cast<double>(m_samples.Value(q, i)); };
    auto time = [&](std::size_t i) { return static_cast<double>(m_samples.Time(i)); };
    // Samples [first, end] with values, `first` and `end` among them.
    auto add = [&](std::size_t first, std::size_t end, double x, const ValueSpan& span) {
        const bool joined =
            last != none && first == last + 1 && m_samples.Time(first) - m_samples.Time(last) <= kGapSeconds;
        if (!joined)
            lines.emplace_back();
        Polyline& line = lines.back();
        last = end;
        if (end - first + 1 >= SampleColumns::kBlockSize) {
            // Many samples: the column is its lowest and highest value, the one
            // nearer the line so far first. Looking at no single value keeps the
            // cost to the kept extremes, however far apart in memory the columns lie.
            const bool lowFirst =
                line.empty() || std::abs(line.back().y() - span.low) <= std::abs(line.back().y() - span.high);
            line.emplace_back(x, lowFirst ? span.low : span.high);
            line.emplace_back(x, lowFirst ? span.high : span.low);
            return;
        }
        line.emplace_back(time(first), value(first));
        if (first != end) {
            line.emplace_back(x, span.low);
            line.emplace_back(x, span.high);
            line.emplace_back(time(end), value(end));
        }
    };

    const std::size_t before = m_samples.LastWithValue(q, 0, m_bounds.front());
    if (before != m_bounds.front())
        add(before, before, 0, {});
    const double width = m_time.Span() / Columns();
    for (int c = 0; c < Columns(); ++c) {
        const std::size_t b = m_bounds[static_cast<std::size_t>(c)];
        const std::size_t e = m_bounds[static_cast<std::size_t>(c) + 1];
        const std::size_t first = m_samples.FirstWithValue(q, b, e);
        if (first == e)
            continue;
        const std::size_t end = m_samples.LastWithValue(q, b, e);
        add(first, end, m_time.low + (c + 0.5) * width, m_samples.Extent(q, first, end + 1));
    }
    const std::size_t after = m_samples.FirstWithValue(q, m_bounds.back(), none);
    if (after != none)
        add(after, after, 0, {});
    return lines;
}

std::vector<QPointF> TraceColumns::Suspects(int q) const
{
    std::vector<QPointF> marks;
    const double width = m_time.Span() / Columns();
    for (int c = 0; c < Columns(); ++c) {
        const ValueSpan span = m_samples.SuspectExtent(q, m_bounds[static_cast<std::size_t>(c)],
                                                       m_bounds[static_cast<std::size_t>(c) + 1]);
        if (span.IsEmpty())
            continue;
        const double x = m_time.low + (c + 0.5) * width;
        marks.emplace_back(x, span.low);
        if (span.high != span.low)
            marks.emplace_back(x, span.high);
    }
    return marks;
}

} // namespace nobrel::history
