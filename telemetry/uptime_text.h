// The satellite's uptime text as the log and the history take it apart, and
// the rule for text that goes into a log line.
#pragma once

#include <string>
#include <string_view>

namespace nobrel::telemetry {

// The log's four uptime columns: characters [first, first + count) of the
// text ("ddd:hh:mm:ss"), as far as it reaches.
struct CUptimePiece {
    int nFirst;
    int nCount;
    const char* pszHeader;
};
inline constexpr CUptimePiece kUptimePieces[] = {
    {0, 3, "UpDays"}, {4, 2, "UpHours"}, {7, 2, "UpMinutes"}, {10, 2, "UpSeconds"}};
inline constexpr int kUptimeColumns = static_cast<int>(std::size(kUptimePieces));

// A byte that would end or break a log line (CR, LF, NUL) as a space: the
// texts are the satellite's and the operator's, the line structure is ours.
std::string LineSafe(std::string_view text);

// One uptime column's text, line-safe.
std::string UptimePiece(std::string_view uptime, const CUptimePiece& piece);

} // namespace nobrel::telemetry
