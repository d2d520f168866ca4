// The values the command line gives the pass and ephemeris tables, each read
// from its text with a sentence saying what is wrong when it cannot be.
#pragma once

#include "look_angles.h"

#include <QString>

#include <optional>

namespace nobrel::orbit {

template <class T> struct Parsed {
    std::optional<T> value;
    QString error;
};

// --from: an ISO 8601 time in UTC ("2027-01-02T03:14:05Z", seconds and
// their fractions optional, "+00:00" for Z), as seconds since 1970.
Parsed<double> ParseUtcTime(const QString& text);
// --site LAT,LON[,ALT]: degrees north -90..90, east -180..180, metres -1000..100000 (default 0).
Parsed<Site> ParseSite(const QString& text);
// --days: a whole number 1..60.
Parsed<int> ParseDays(const QString& text);
// --min-elevation: degrees, 0 up to 89.
Parsed<double> ParseMinElevation(const QString& text);
// --minutes: above 0, up to 60 days' worth.
Parsed<double> ParseMinutes(const QString& text);
// --step: seconds, 0.001 up to a day.
Parsed<double> ParseStepSeconds(const QString& text);

} // namespace nobrel::orbit
