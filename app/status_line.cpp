/*
 * Builds the one-line report of the station from the core's counters and the sharing's fields.
 * StatusFields collects the texts in a fixed order and leaves out those that do not apply, and
 * StatusLine joins them.
 */
#include "status_line.h"

#include "link_display.h"
#include "station_core.h"
#include "station_sharing.h"

#include <ctime>

namespace nobrel::app {

// The fields "a" and "b" give "nobrel: a, b"; no fields give "nobrel:" alone.
std::string StatusLine(const std::vector<std::string>& fields)
{
    std::string line = "nobrel:";
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? " " : ", ") + fields[i];
    return line;
}

std::vector<std::string> StatusFields(const CStationCore* pCore, const CStationSharing& sharing)
{
    // UTC, so that a journal read on another machine or after a change of
    // daylight saving time tells the same moment.
    const std::time_t lastUpdate = pCore ? pCore->LastLogTime().GetTime() : 0;
    // Stays "none" without a core, with a time of 0 or when gmtime_r fails. A time with a
    // four-digit year takes 20 characters and the final null, well within 32.
    char when[32] = "none";
    std::tm utc{};
    if (lastUpdate != 0 && gmtime_r(&lastUpdate, &utc))
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const DWORD nFrames = pCore ? pCore->Link().Counts().n[LINK_TELEMETRY] : 0;
    std::vector<std::string> fields{std::to_string(nFrames) + " frames", std::string("last update ") + when,
                                    std::to_string(pCore ? pCore->LogLines() : 0) + " log lines"};
    if (pCore) {
        const std::vector<std::string> link = LinkStatusFields(pCore->Link());
        fields.insert(fields.end(), link.begin(), link.end());
        // An empty text is skipped, otherwise the joined line would show two commas with nothing
        // between.
        if (const std::string pass = pCore->Passes().StateField(); !pass.empty())
            fields.push_back(pass);
        if (const std::string age = pCore->Sky().AgeField(static_cast<double>(CTime::GetCurrentTime().GetTime()));
            !age.empty())
            fields.push_back(age);
    }
    const std::vector<std::string> shared = SharingStatusFields(sharing);
    fields.insert(fields.end(), shared.begin(), shared.end());
    return fields;
}

} // namespace nobrel::app
