/*
 * Keeps the sharing settings in one group of a QSettings store, decides whether they suffice for
 * sharing, and turns a position into a grid locator. Reading passes the stored text through Text
 * and Number, which turn unusable values into nullopt, so a bad entry reads like a missing one.
 * Writing removes the key of an unset number, so that it reads back as unset. The overloads
 * without a store open the per-user one and hand it to those that take one.
 */
#include "sharing_settings.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace nobrel::sharing {

namespace {

constexpr const char* kGroup = "Sharing";
constexpr qint64 kMaxNoradId = 999999999;

// A hand-written value with commas comes back from QSettings as a list: no number.
std::optional<QString> Text(const QSettings& store, const char* key)
{
    const QVariant value = store.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    return value.toString().trimmed();
}

std::optional<double> Number(const QSettings& store, const char* key, double low, double high)
{
    const auto text = Text(store, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

void WriteNumber(QSettings& store, const char* key, const std::optional<double>& value)
{
    if (value)
        store.setValue(key, QString::number(*value, 'g', 12));
    else
        store.remove(key);
}

QString UrlProblem(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("No server address is set.");
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return QStringLiteral("The server address \"%1\" is no http:// or https:// address.").arg(text);
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The server address must not hold a user name or password.");
    return {};
}

} // namespace

SharingSettings ReadSharingSettings(QSettings& store)
{
    store.sync(); // the file may have been edited since
    store.beginGroup(kGroup);
    SharingSettings s;
    // A missing key gives nullopt, which never equals the string, so sharing stays off; "true"
    // does not switch it on either.
    s.enabled = Text(store, "Enabled") == QStringLiteral("1");
    s.url = Text(store, "Url").value_or(QString());
    if (const auto text = Text(store, "NoradId")) {
        bool ok = false;
        // Text such as "25544.5" or a number too big for qint64 clears ok, and the id stays unset.
        const qint64 id = text->toLongLong(&ok);
        if (ok && id >= 1 && id <= kMaxNoradId)
            s.noradId = id;
    }
    s.latitude = Number(store, "Latitude", -90, 90);
    s.longitude = Number(store, "Longitude", -180, 180);
    s.altitude = Number(store, "Altitude", -1000, 100000);
    store.endGroup();
    return s;
}

void WriteSharingSettings(QSettings& store, const SharingSettings& s)
{
    store.beginGroup(kGroup);
    // Stored as a number because reading accepts only the text "1"; a bool would come back as
    // "true" and read as off.
    store.setValue("Enabled", s.enabled ? 1 : 0);
    store.setValue("Url", s.url.trimmed());
    if (s.noradId)
        store.setValue("NoradId", *s.noradId);
    else
        store.remove("NoradId");
    WriteNumber(store, "Latitude", s.latitude);
    WriteNumber(store, "Longitude", s.longitude);
    WriteNumber(store, "Altitude", s.altitude);
    store.endGroup();
    store.sync();
}

SharingSettings ReadSharingSettings()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "TAVRIK-1", "Nobrel");
    return ReadSharingSettings(store);
}

void WriteSharingSettings(const SharingSettings& settings)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "TAVRIK-1", "Nobrel");
    WriteSharingSettings(store, settings);
}

QString SharingProblem(const SharingSettings& s, const QString& callsign)
{
    if (QString problem = UrlProblem(s.url.trimmed()); !problem.isEmpty())
        return problem;
    if (!s.noradId)
        return QStringLiteral("No NORAD id of the satellite is set.");
    if (!s.latitude || !s.longitude)
        return QStringLiteral("The station's latitude and longitude are not set.");
    const QString call = callsign.trimmed();
    if (call.isEmpty() || call == QStringLiteral("<Unknown>"))
        return QStringLiteral("No callsign is set in the user profile.");
    return {};
}

QString MaidenheadLocator(double latitude, double longitude)
{
    // Shifted to 0..360 and 0..180, kept just inside the last subsquare.
    const double lon = std::clamp(longitude + 180.0, 0.0, 360.0 - 1e-9);
    // Latitude 90 would otherwise give field 18, the letter S, one past the last valid letter R.
    const double lat = std::clamp(latitude + 90.0, 0.0, 180.0 - 1e-9);
    // For 52.52 north, 13.405 east, lon is 193.405 and lat 142.52: fields 9 and 14 give "JO",
    // squares 6 and 2 give "62", subsquares 16 and 12 give "qm".
    const int fieldLon = static_cast<int>(lon / 20);
    const int fieldLat = static_cast<int>(lat / 10);
    const int squareLon = static_cast<int>(std::fmod(lon, 20) / 2);
    const int squareLat = static_cast<int>(std::fmod(lat, 10));
    const int subLon = static_cast<int>(std::fmod(lon, 2) * 12);
    const int subLat = static_cast<int>(std::fmod(lat, 1) * 24);
    const char text[] = {static_cast<char>('A' + fieldLon),  static_cast<char>('A' + fieldLat),
                         static_cast<char>('0' + squareLon), static_cast<char>('0' + squareLat),
                         static_cast<char>('a' + subLon),    static_cast<char>('a' + subLat)};
    // The array has no terminating zero, so its size must be passed.
    return QString::fromLatin1(text, sizeof text);
}

} // namespace nobrel::sharing
