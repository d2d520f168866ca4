// What one quantity's line looks like over a stretch of time drawn at a
// given number of pixel columns: per column at most four points (the first,
// lowest, highest and last value there), so the cost depends on the width,
// not on the samples. The line breaks where two samples lie further apart
// than kGapSeconds (between passes) and where a value is missing; the
// samples just outside the stretch carry it to the edges. Suspect values
// (outside their plausible range) are no part of the line: they are
// marks of their own.
#pragma once

#include "plot_scale.h"
#include "sample_columns.h"

#include <QPointF>

#include <vector>

namespace nobrel::history {

inline constexpr std::int64_t kGapSeconds = 60;

// x: seconds since 1970 UTC, y: the value.
using Polyline = std::vector<QPointF>;

class TraceColumns {
public:
    // The samples must outlive it and stay as they are.
    TraceColumns(const SampleColumns& samples, Range time, int nColumns);

    std::vector<Polyline> Trace(int nQuantity) const;
    // Where the quantity's suspect values lie: per column, its lowest and
    // highest suspect value (one point when they are the same), at the
    // column's middle.
    std::vector<QPointF> Suspects(int nQuantity) const;
    int Columns() const { return static_cast<int>(m_bounds.size()) - 1; }

private:
    const SampleColumns& m_samples;
    Range m_time;
    std::vector<std::size_t> m_bounds; // first sample of each column, then the end
};

} // namespace nobrel::history
