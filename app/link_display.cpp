/*
 * Turns the state of a station link into text: rows for a panel, a tooltip, and the fields of a
 * status line. The kCounters table serves both the rows and the status fields, in the table's
 * order, so a counter added there can appear in both. Each call reads the link afresh and keeps
 * nothing for the next.
 */
#include "link_display.h"

#include <ctime>

namespace {

// The counter is the index into LinkCounts::n. A null status leaves it out of the status line,
// while the panel still shows it.
struct CounterName {
    LinkCounter counter;
    const char* label;  // in the Health panel
    const char* status; // in the status line, after the number
};

// LINK_TELEMETRY leads the status line as "N frames" already.
constexpr CounterName kCounters[] = {
    {LINK_TELEMETRY, "Telemetry frames decoded", nullptr},
    {LINK_UPTIME, "Uptime frames", "uptime frames"},
    {LINK_STRAY, "Stray bytes", "stray bytes"},
    {LINK_OVERSIZED, "Frames dropped as oversized", "oversized"},
    {LINK_SHORT, "Short frames", "short"},
    {LINK_UNKNOWN_KIND, "Frames of unknown kind", "of unknown kind"},
    {LINK_SUSPECT, "Suspect values", "suspect values"},
};

// The time of day alone while it is today's (UTC), so that the row stays narrow.
std::string UtcTime(std::time_t t)
{
    // Zero stands for no frame so far.
    if (t == 0)
        return "none";
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    std::tm utc{};
    std::tm today{};
    gmtime_r(&t, &utc);
    gmtime_r(&now, &today);
    // The year is compared too, since tm_yday repeats every year. A frame from 23:59:50 looked at
    // ten seconds after midnight already gets its date.
    const bool sameDay = utc.tm_year == today.tm_year && utc.tm_yday == today.tm_yday;
    char text[32];
    std::strftime(text, sizeof text, sameDay ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

} // namespace

std::vector<CLinkRow> LinkRows(const CStationLink& link)
{
    std::vector<CLinkRow> rows{{"Port", link.Port().str()}, {"State", link.StateText()}};
    if (!link.Why().empty())
        rows.push_back({"Why", link.Why()});
    if (const std::string quiet = link.QuietText(); !quiet.empty())
        rows.push_back({link.IsQuietAlarm() ? "Alarm" : "Quiet", quiet});
    // Read once, so that the counters and the time of the last frame come from the same reading.
    const LinkCounts counts = link.Counts();
    for (const CounterName& c : kCounters)
        rows.push_back({c.label, std::to_string(counts.n[c.counter])});
    rows.push_back({"Last frame (UTC)", UtcTime(counts.timeLastFrame)});
    return rows;
}

std::string LinkTip(const CStationLink& link)
{
    std::string tip = link.Port().str() + ": " + link.StateText();
    if (!link.Why().empty())
        tip += " (" + link.Why() + ")";
    return tip;
}

std::vector<std::string> LinkStatusFields(const CStationLink& link)
{
    // Without a port the field begins "line no port", followed by the state.
    const std::string name = link.ShortName().empty() ? std::string("no port") : link.ShortName();
    std::vector<std::string> fields{"line " + name + " " + link.StateText()};
    if (const std::string quiet = link.QuietText(); !quiet.empty())
        fields.push_back(quiet);
    const LinkCounts counts = link.Counts();
    for (const CounterName& c : kCounters)
        if (c.status)
            fields.push_back(std::to_string(counts.n[c.counter]) + " " + c.status);
    return fields;
}
