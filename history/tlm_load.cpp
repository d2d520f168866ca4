/*
 * Fills a bounded SampleColumns straight from the reader's sink, in file order, and sorts it once
 * at the end.
 */
#include "tlm_load.h"

namespace nobrel::history {

std::optional<TlmLoad> LoadTlmFile(const QString& strPath, std::size_t nCapacity, JobControl* pControl,
                                   const PlausibleTable& plausible)
{
    SampleColumns samples(nCapacity);
    samples.SetPlausible(plausible);
    const auto stats = ReadTlmFile(
        strPath, [&](const TlmSample& s) { samples.Append(s); }, pControl);
    if (!stats)
        return std::nullopt;
    // A cancelled load skips the sort, so its samples may be out of time order.
    if (!stats->bCancelled)
        samples.SortByTime();
    return TlmLoad{std::move(samples), *stats};
}

} // namespace nobrel::history
