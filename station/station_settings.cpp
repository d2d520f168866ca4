/*
 * Reads and writes the station's place and its orbit options as text in a profile store, ignoring
 * values that do not parse or lie out of range. An empty optional on the way out removes its key.
 * The place has two possible sections: loading takes [Station] if a place key has text there and
 * the older section otherwise, never a mix, and SavePlace fills the first and empties the second.
 */
#include "station_settings.h"

#include <cmath>

namespace {

constexpr const char* kMetricsFile = "MetricsFile";
constexpr const char* kNoradId = "NoradId";
constexpr const char* kLatitude = "Latitude";
constexpr const char* kLongitude = "Longitude";
constexpr const char* kAltitude = "Altitude";
constexpr const char* kOldPlaceSection = "Sharing"; // where a file from before kept the place
constexpr const char* kElements = "Elements";
constexpr const char* kRefreshHours = "RefreshHours";
constexpr const char* kMinElevation = "MinElevation";
constexpr qint64 kMaxNoradId = 999999999;
constexpr int kMaxRefreshHours = 24 * 366;

QString Text(CProfileStore& store, const char* section, const char* key)
{
    // A missing key and a blank one both give empty text, so callers treat them alike.
    return QString::fromUtf8(store.GetProfileString(section, key, "").str()).trimmed();
}

std::optional<double> Number(CProfileStore& store, const char* section, const char* key, double low, double high)
{
    bool ok = false;
    const double value = Text(store, section, key).toDouble(&ok);
    // The finite test is needed because NaN passes both range comparisons. Nothing is clamped: a
    // latitude of 95 gives no value, while 90 is accepted.
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

void WriteText(CProfileStore& store, const char* section, const char* key, const std::optional<QString>& value)
{
    // The UTF-8 temporary lives until the end of this statement, long enough for the call.
    store.WriteProfileString(section, key, value ? value->toUtf8().constData() : nullptr);
}

void WriteNumber(CProfileStore& store, const char* section, const char* key, const std::optional<double>& value)
{
    // Twelve significant digits keep 48.123456789 as it is.
    WriteText(store, section, key, value ? std::optional(QString::number(*value, 'g', 12)) : std::nullopt);
}

bool HoldsPlace(CProfileStore& store, const char* section)
{
    // Any text counts, even an invalid number: a latitude of "abc" here still keeps the old
    // section from being read.
    for (const char* key : {kNoradId, kLatitude, kLongitude, kAltitude})
        if (!Text(store, section, key).isEmpty())
            return true;
    return false;
}

CStationPlace LoadPlace(CProfileStore& store, const char* section)
{
    CStationPlace place;
    bool ok = false;
    const qint64 id = Text(store, section, kNoradId).toLongLong(&ok);
    // Empty text fails to parse and leaves the id unset. Each value is checked alone, so a bad one
    // does not discard the others.
    if (ok && id >= 1 && id <= kMaxNoradId)
        place.m_nNoradId = id;
    place.m_dLatitude = Number(store, section, kLatitude, -90, 90);
    place.m_dLongitude = Number(store, section, kLongitude, -180, 180);
    place.m_dAltitude = Number(store, section, kAltitude, -1000, 100000);
    return place;
}

} // namespace

CStationSettings CStationSettings::Load(CProfileStore& store)
{
    CStationSettings settings;
    settings.m_strMetricsFile = store.GetProfileString(kSection, kMetricsFile, "");
    const char* placeSection = HoldsPlace(store, kSection) ? kSection : kOldPlaceSection;
    settings.m_place = LoadPlace(store, placeSection);
    return settings;
}

void CStationSettings::SavePlace(CProfileStore& store) const
{
    const CStationPlace& p = m_place;
    WriteText(store, kSection, kNoradId, p.m_nNoradId ? std::optional(QString::number(*p.m_nNoradId)) : std::nullopt);
    WriteNumber(store, kSection, kLatitude, p.m_dLatitude);
    WriteNumber(store, kSection, kLongitude, p.m_dLongitude);
    WriteNumber(store, kSection, kAltitude, p.m_dAltitude);
    // Without this, a place the user had cleared would come back from the old section at the next
    // Load.
    for (const char* key : {kNoradId, kLatitude, kLongitude, kAltitude})
        store.WriteProfileString(kOldPlaceSection, key, nullptr);
}

COrbitSettings COrbitSettings::Load(CProfileStore& store)
{
    COrbitSettings settings;
    settings.m_strElements = Text(store, kSection, kElements);
    bool ok = false;
    const int hours = Text(store, kSection, kRefreshHours).toInt(&ok);
    // Otherwise the default stays: 9000 exceeds 24 * 366 = 8784, so it gives 24. A 0 is kept.
    if (ok && hours >= 0 && hours <= kMaxRefreshHours)
        settings.m_nRefreshHours = hours;
    settings.m_dMinElevation = Number(store, kSection, kMinElevation, 0, 89).value_or(0);
    return settings;
}

void COrbitSettings::Save(CProfileStore& store) const
{
    WriteText(store, kSection, kElements, m_strElements.isEmpty() ? std::nullopt : std::optional(m_strElements));
    // Written even when 0, since a missing key would read back as 24.
    WriteText(store, kSection, kRefreshHours, QString::number(m_nRefreshHours));
    WriteNumber(store, kSection, kMinElevation, m_dMinElevation);
}
