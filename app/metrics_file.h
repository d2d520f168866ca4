// The unattended station's figures for a monitoring system: the Prometheus
// text format (for node_exporter's textfile collector), written whole to the
// [Station] MetricsFile every 15 s.
#pragma once

#include "text.h"

#include <ctime>
#include <string>

class CStationCore;
class CStationSharing;

namespace nobrel::app {

constexpr int kMetricsSeconds = 15;

// What the station's image downloads have brought since it started.
struct ImageFigures {
    unsigned long long nFetched = 0;    // downloads that stored blocks
    unsigned long long nBlocksLost = 0; // blocks the PHT went past with none stored
};

// Every figure with its HELP and TYPE lines; counters end in _total.
std::string MetricsText(const CStationCore& core, const CStationSharing& sharing, const ImageFigures& images,
                        std::time_t now);

// Writes the text to a temporary file beside strPath and renames it over
// strPath, so that a reader sees the old file or the new one; false, and
// *pWhy set, when it cannot.
bool WriteMetricsFile(const CString& strPath, const std::string& strText, std::string* pWhy);

} // namespace nobrel::app
