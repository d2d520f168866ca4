// The [Station] settings: what concerns the station as a whole, and the
// [Orbit] settings: where its satellite's elements come from.
#pragma once

#include "profile.h"

#include <QString>

#include <optional>

// The satellite and where the station is: read by the pass search and by
// frame sharing alike. Kept in [Station]; a file from before kept them in
// [Sharing], read while [Station] holds none of them and moved at the next Save.
struct CStationPlace {
    std::optional<qint64> m_nNoradId;   // 1..999999999
    std::optional<double> m_dLatitude;  // degrees north, -90..90
    std::optional<double> m_dLongitude; // degrees east, -180..180
    std::optional<double> m_dAltitude;  // metres, -1000..100000
    bool operator==(const CStationPlace&) const = default;
};

struct CStationSettings {
    static constexpr const char* kSection = "Station";
    // Where the station keeps its figures for a monitoring system (the
    // Prometheus text format); empty for none.
    CString m_strMetricsFile;
    CStationPlace m_place;

    static CStationSettings Load(CProfileStore& store);
    // Writes the place to [Station] (an unset value is taken out) and takes
    // the old [Sharing] values out. MetricsFile is read, never written.
    void SavePlace(CProfileStore& store) const;
};

struct COrbitSettings {
    static constexpr const char* kSection = "Orbit";
    static constexpr int kDefaultRefreshHours = 24;
    QString m_strElements;                      // a file path or an http(s) URL; empty for none
    int m_nRefreshHours = kDefaultRefreshHours; // 0: never fetched again
    double m_dMinElevation = 0;                 // degrees, 0..89

    static COrbitSettings Load(CProfileStore& store);
    void Save(CProfileStore& store) const;
    bool operator==(const COrbitSettings&) const = default;
};
