// The settings of frame sharing, section "Sharing" of the station's settings:
//
//   Enabled    1, true, yes or on (in any case) shares; anything else does
//              not (default: off)
//   Url        the server's telemetry submit address, http:// or https://;
//              no default: nothing is sent anywhere until it is set
//
// A value that is missing, or that a hand edit left unreadable, reads as not
// set. The satellite's number and the station's place (NoradId, Latitude,
// Longitude, Altitude) are the whole station's, kept in [Station]: whoever
// loads these settings gives them the place. Sharing needs Url, NoradId,
// Latitude and Longitude set (see SharingProblem).
#pragma once

#include <QString>

#include <optional>

class CProfileStore;

namespace nobrel::sharing {

// The satellite and where the station is, as sent with each frame (the
// altitude is kept, not sent).
struct SharingPlace {
    std::optional<qint64> noradId;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;

    bool operator==(const SharingPlace&) const = default;
};

struct SharingSettings {
    bool enabled = false;
    QString url;
    SharingPlace place;
    // A stored Enabled that is none of the words that turn sharing on nor
    // 0/false/no/off, as written; empty otherwise. Read, never saved.
    QString unreadEnabled;

    // Enabled and Url; the place is left unset.
    void Load(CProfileStore& store);
    // Enabled and Url; not the place.
    void Save(CProfileStore& store) const;
    bool operator==(const SharingSettings&) const = default;
};

// The longest callsign a server takes as a frame's source, in characters.
inline constexpr int kMaxSourceLength = 45;

// Why frames cannot be shared with these settings and this callsign, as a
// sentence for the user; empty when they can. Enabled is not looked at.
QString SharingProblem(const SharingSettings& settings, const QString& callsign);
// Why a server would refuse this callsign as the frames' source (trimmed,
// not blank, at most 45 characters, no NUL), or empty.
QString CallsignProblem(const QString& callsign);
// The sentence for an Enabled the settings hold that is not understood.
QString UnreadEnabledNote(const QString& value);

// The 6-character Maidenhead locator of a position ("JO62qm"); positions
// out of range are clamped to it.
QString MaidenheadLocator(double latitude, double longitude);

} // namespace nobrel::sharing
