/*
 * Turns stored text into sharing settings and back, and judges whether they suffice to share with.
 * Load resets the whole object, place included, so the caller must set the place after loading and
 * before asking SharingProblem. The checks return the first fault found as a sentence, or an empty
 * string. The locator is separate arithmetic on two angles.
 */
#include "sharing_settings.h"

#include "profile.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace nobrel::sharing {

namespace {

constexpr const char* kGroup = "Sharing";
constexpr const char* kEnabled = "Enabled";
constexpr const char* kUrl = "Url";

QString Text(CProfileStore& store, const char* section, const char* key)
{
    return QString::fromUtf8(store.GetProfileString(section, key, "").str()).trimmed();
}

void WriteText(CProfileStore& store, const char* section, const char* key, const std::optional<QString>& value)
{
    store.WriteProfileString(section, key, value ? value->toUtf8().constData() : nullptr);
}

QString UrlProblem(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("No server address is set.");
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Text without a scheme, such as "server/submit", parses as a relative URL with an empty
    // scheme, so it is refused here.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return QStringLiteral("The server address \"%1\" is no http:// or https:// address.").arg(text);
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The server address must not hold a user name or password.");
    return {};
}

} // namespace

void SharingSettings::Load(CProfileStore& store)
{
    *this = SharingSettings();
    const QString on = Text(store, kGroup, kEnabled);
    const QString word = on.toLower();
    enabled = word == "1" || word == "true" || word == "yes" || word == "on";
    // A stored "Maybe" leaves enabled false and is kept in its own spelling for the note; a blank
    // value is simply off.
    if (!enabled && !on.isEmpty() && word != "0" && word != "false" && word != "no" && word != "off")
        unreadEnabled = on;
    url = Text(store, kGroup, kUrl);
}

void SharingSettings::Save(CProfileStore& store) const
{
    // An Enabled that was not understood is overwritten with 0 here, so its original text is gone
    // from the store.
    store.WriteProfileInt(kGroup, kEnabled, enabled ? 1 : 0);
    WriteText(store, kGroup, kUrl, url.trimmed());
}

QString CallsignProblem(const QString& callsign)
{
    const QString call = callsign.trimmed();
    if (call.isEmpty() || call == QStringLiteral("<Unknown>"))
        return QStringLiteral("No callsign is set in the user profile.");
    if (call.contains(QChar(0)))
        return QStringLiteral("The callsign holds a NUL character, which a telemetry server refuses.");
    // Counted in code points: a character outside the basic plane takes two UTF-16 units in a
    // QString but counts once here.
    const qsizetype length = call.toUcs4().size();
    if (length > kMaxSourceLength)
        return QStringLiteral("The callsign is %1 characters long; a telemetry server takes at most %2.")
            .arg(length)
            .arg(kMaxSourceLength);
    return {};
}

QString UnreadEnabledNote(const QString& value)
{
    return QStringLiteral("Enabled=%1 in [Sharing] is not understood (1, true, yes or on shares): sharing is off.")
        .arg(value);
}

QString SharingProblem(const SharingSettings& s, const QString& callsign)
{
    if (QString problem = UrlProblem(s.url.trimmed()); !problem.isEmpty())
        return problem;
    // The optionals are tested for presence, not value, so a latitude of 0 counts as set.
    if (!s.place.noradId)
        return QStringLiteral("No NORAD id of the satellite is set.");
    if (!s.place.latitude || !s.place.longitude)
        return QStringLiteral("The station's latitude and longitude are not set.");
    return CallsignProblem(callsign);
}

QString MaidenheadLocator(double latitude, double longitude)
{
    // Shifted to 0..360 and 0..180, kept just inside the last subsquare.
    const double lon = std::clamp(longitude + 180.0, 0.0, 360.0 - 1e-9);
    // Without the 1e-9 the north pole would give 180 / 10 = 18, the letter S, past the last field
    // R.
    const double lat = std::clamp(latitude + 90.0, 0.0, 180.0 - 1e-9);
    // For latitude 52.52 and longitude 13.405 the shifted values are 142.52 and 193.405: fields 9
    // and 14 give JO, squares 6 and 2 give 62, subsquares 16 and 12 give qm.
    const int fieldLon = static_cast<int>(lon / 20);
    const int fieldLat = static_cast<int>(lat / 10);
    const int squareLon = static_cast<int>(std::fmod(lon, 20) / 2);
    const int squareLat = static_cast<int>(std::fmod(lat, 10));
    const int subLon = static_cast<int>(std::fmod(lon, 2) * 12);
    const int subLat = static_cast<int>(std::fmod(lat, 1) * 24);
    const char text[] = {static_cast<char>('A' + fieldLon),  static_cast<char>('A' + fieldLat),
                         static_cast<char>('0' + squareLon), static_cast<char>('0' + squareLat),
                         static_cast<char>('a' + subLon),    static_cast<char>('a' + subLat)};
    return QString::fromLatin1(text, sizeof text);
}

} // namespace nobrel::sharing
