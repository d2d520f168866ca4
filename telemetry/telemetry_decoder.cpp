#include "telemetry_decoder.h"

#include "quantity_table.h"

namespace nobrel::telemetry {
namespace {

// The value of one entry, read off the frame when all of its bytes are there.
bool DecodeField(const CQuantity& q, const BYTE* pFrame, DWORD nLength, TelemetryRecord& r)
{
    const auto nEnd = static_cast<DWORD>(q.nOffset + q.nWidth);
    if (nEnd > nLength)
        return false;
    const BYTE* p = pFrame + q.nOffset;
    if (q.nWidth == 4)
        r.*q.p32 = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24));
    else if (q.p8)
        r.*q.p8 = static_cast<std::int8_t>(p[0]);
    else
        r.*q.p32 = p[0];
    return true;
}

} // namespace
} // namespace nobrel::telemetry

TelemetryVerdict DecodeTelemetryFrame(const BYTE* pFrame, DWORD nLength, TelemetryRecord& r)
{
    using nobrel::telemetry::kQuantityTable;
    if (nLength == 0)
        return TELEMETRY_SHORT;
    bool bKnown = false;
    bool bShort = false;
    for (const auto& q : kQuantityTable) {
        if (q.nKind != pFrame[0])
            continue;
        bKnown = true;
        bShort |= !nobrel::telemetry::DecodeField(q, pFrame, nLength, r);
    }
    if (!bKnown)
        return TELEMETRY_UNKNOWN_KIND; // kinds no quantity has carry nothing
    return bShort ? TELEMETRY_SHORT : TELEMETRY_DECODED;
}
