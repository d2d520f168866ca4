/*
 * Builds the log's header and its data lines from the same two tables, so that both have the same
 * columns in the same order. The header is finished at compile time; FormatTelemetryLogLine then
 * adds clock, quantities, uptime and callsign for each record.
 */
#include "telemetry_log.h"

#include "quantity_table.h"
#include "uptime_text.h"

#include <array>
#include <string>

namespace {

using namespace nobrel::telemetry;

// The header is built from the table at compile time, so that it is there
// before anything runs.
constexpr const char* kClockHeader = "Month, Day, Year, Hour, Minute, Second, ";
constexpr const char* kHeaderEnd = "CallSign\n ";

// Runs twice, once to count characters and once to copy them, so the array's size always fits the
// text.
template <class Put> constexpr void WriteHeader(Put put)
{
    put(kClockHeader);
    for (int i = 0; i < kLoggedQuantities; ++i) {
        put(kQuantityTable[i].pszHeader);
        put(", ");
    }
    for (const CUptimePiece& piece : kUptimePieces) {
        put(piece.pszHeader);
        put(", ");
    }
    put(kHeaderEnd);
}

constexpr std::size_t HeaderLength()
{
    std::size_t n = 0;
    WriteHeader([&n](const char* psz) { n += std::char_traits<char>::length(psz); });
    return n;
}

constexpr auto MakeHeader()
{
    // The extra element stays zero and ends the string.
    std::array<char, HeaderLength() + 1> text{};
    std::size_t n = 0;
    WriteHeader([&](const char* psz) {
        while (*psz)
            text[n++] = *psz++;
    });
    return text;
}

constexpr auto kHeader = MakeHeader();

void AppendNumber(CString& line, long nValue)
{
    CString s;
    s.Format("%ld, ", nValue);
    line += s;
}

} // namespace

const char* const kTelemetryLogHeader = kHeader.data();

CString FormatTelemetryLogLine(const TelemetryRecord& r, const CTime& time, int nUtcOffset, const CString& strUptime,
                               const CString& strCallSign)
{
    const std::tm local = time.Local();
    CString line;
    // tm_mon counts from 0 and tm_year from 1900. The hour may leave the day: 23 with an offset of
    // 2 is logged as 25.
    const long clock[kClockColumns] = {local.tm_mon + 1,     local.tm_mday,
                                       local.tm_year + 1900, static_cast<long>(local.tm_hour) + nUtcOffset,
                                       local.tm_min,         local.tm_sec};
    for (long n : clock)
        AppendNumber(line, n);
    for (int i = 0; i < kLoggedQuantities; ++i)
        AppendNumber(line, kQuantityTable[i].Value(r));
    // A piece the text does not reach is empty but keeps its comma, so later columns do not shift.
    for (const CUptimePiece& piece : kUptimePieces)
        line += CString(UptimePiece(strUptime.str(), piece) + ", ");
    line += CString(LineSafe(strCallSign.str()));
    line += "\n";
    return line;
}
