// A telemetry log read into columns, ready to plot: the newest samples up to
// a capacity, in time order (runs of the station with different offsets or
// clocks may overlap in a file).
#pragma once

#include "sample_columns.h"
#include "tlm_reader.h"

#include <optional>

namespace nobrel::history {

struct TlmLoad {
    SampleColumns samples;
    TlmReadStats stats;
};

// Nothing when the file cannot be opened or is no plain file. Cancelled
// through the control, the samples are those read so far. The samples take
// the plausible ranges given.
std::optional<TlmLoad> LoadTlmFile(const QString& strPath, std::size_t nCapacity, JobControl* pControl = nullptr,
                                   const PlausibleTable& plausible = {});

} // namespace nobrel::history
