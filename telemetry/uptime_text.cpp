/*
 * Cuts the uptime text into columns and keeps line breaks out of the log.
 */
#include "uptime_text.h"

#include <algorithm>

namespace nobrel::telemetry {

std::string LineSafe(std::string_view text)
{
    std::string safe(text);
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return safe;
}

std::string UptimePiece(std::string_view uptime, const CUptimePiece& piece)
{
    const auto first = static_cast<std::size_t>(piece.nFirst);
    // substr throws when it starts past the end; a short tail is merely clipped, so "005:1" gives
    // hours "1".
    if (first >= uptime.size())
        return {};
    return LineSafe(uptime.substr(first, static_cast<std::size_t>(piece.nCount)));
}

} // namespace nobrel::telemetry
