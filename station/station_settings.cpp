#include "station_settings.h"

CStationSettings CStationSettings::Load(CProfileStore& store)
{
    CStationSettings settings;
    settings.m_strMetricsFile = store.GetProfileString(kSection, "MetricsFile", "");
    return settings;
}
