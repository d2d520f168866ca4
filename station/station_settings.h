// The [Station] settings: what concerns the station as a whole.
#pragma once

#include "profile.h"

struct CStationSettings {
    static constexpr const char* kSection = "Station";
    // Where the station keeps its figures for a monitoring system (the
    // Prometheus text format); empty for none.
    CString m_strMetricsFile;

    static CStationSettings Load(CProfileStore& store);
};
