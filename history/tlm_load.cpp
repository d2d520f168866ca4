#include "tlm_load.h"

namespace nobrel::history {

std::optional<TlmLoad> LoadTlmFile(const QString& strPath, std::size_t nCapacity, JobControl* pControl)
{
    SampleColumns samples(nCapacity);
    const auto stats = ReadTlmFile(
        strPath, [&](const TlmSample& s) { samples.Append(s); }, pControl);
    if (!stats)
        return std::nullopt;
    if (!stats->bCancelled)
        samples.SortByTime();
    return TlmLoad{std::move(samples), *stats};
}

} // namespace nobrel::history
