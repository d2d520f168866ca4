// The unattended station's status line: "nobrel: " and its fields, a comma
// and a space between them.
#pragma once

#include <string>
#include <vector>

class CStationCore;
class CStationSharing;

namespace nobrel::app {

constexpr int kDefaultStatusSeconds = 60;

std::string StatusLine(const std::vector<std::string>& fields);
// "1234 frames" (decoded), "last update 2026-12-22T03:14:05Z" (of the log, in
// UTC; "none" before the first line), "812 log lines", then the line's
// state and counters (LinkStatusFields), then while the station knows the
// sky the pass state ("in pass, LOS 14:41:10Z", "next pass 14:32:10Z"), then, while sharing is enabled,
// its state and counts (SharingStatusFields). Without a core, the first
// three with nothing counted.
std::vector<std::string> StatusFields(const CStationCore* pCore, const CStationSharing& sharing);

} // namespace nobrel::app
