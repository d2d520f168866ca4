// The settings of frame sharing, section "Sharing" of the station's settings:
//
//   Enabled    1 shares, anything else does not (default: off)
//   Url        the server's telemetry submit address, http:// or https://;
//              no default: nothing is sent anywhere until it is set
//   NoradId    the satellite's catalogue number, a whole number 1..999999999
//   Latitude   the station's position in decimal degrees, -90..90 north
//   Longitude  -180..180 east
//   Altitude   metres above sea level, -1000..100000 (kept, not sent)
//
// A value that is missing, or that a hand edit left unreadable or out of
// range, reads as not set; sharing needs Url, NoradId, Latitude and
// Longitude set (see SharingProblem).
#pragma once

#include <QString>

#include <optional>

class QSettings;

namespace nobrel::sharing {

struct SharingSettings {
    bool enabled = false;
    QString url;
    std::optional<qint64> noradId;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    bool operator==(const SharingSettings&) const = default;
};

// The station's own settings file (organisation "TAVRIK-1", application "Nobrel").
SharingSettings ReadSharingSettings();
void WriteSharingSettings(const SharingSettings& settings);
SharingSettings ReadSharingSettings(QSettings& store);
void WriteSharingSettings(QSettings& store, const SharingSettings& settings);

// Why frames cannot be shared with these settings and this callsign, as a
// sentence for the user; empty when they can. Enabled is not looked at.
QString SharingProblem(const SharingSettings& settings, const QString& callsign);

// The 6-character Maidenhead locator of a position ("JO62qm"); positions
// out of range are clamped to it.
QString MaidenheadLocator(double latitude, double longitude);

} // namespace nobrel::sharing
