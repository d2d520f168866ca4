/*
 * Reads command-line values from text and answers with either a value or a sentence for the user.
 * Number is the common gate for decimal values, and Ranged adds inclusive limits and the message.
 * Callers must test value before using it. Limits that span several options are not checked here:
 * 60 days at a 1 s step parse well but exceed the row limit of EphemerisCsv.
 */
#include "orbit_options.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace nobrel::orbit {

namespace {

std::optional<double> Number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Parsed<double> Ranged(const QString& text, const char* option, double low, double high, const char* unit)
{
    const auto value = Number(text);
    // Both limits are allowed values.
    if (!value || *value < low || *value > high)
        return {std::nullopt, QStringLiteral("%1 wants a number of %2 from %3 to %4, not \"%5\".")
                                  .arg(QLatin1String(option), QLatin1String(unit))
                                  .arg(low)
                                  .arg(high)
                                  .arg(text)};
    return {value, {}};
}

} // namespace

Parsed<double> ParseUtcTime(const QString& text)
{
    // The pattern insists on Z or +00:00, because fromString would also take a time without a zone
    // and read it as local time. Being static, it is compiled once.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?(Z|\\+00:00)$"));
    const QString trimmed = text.trimmed();
    // Starts out invalid, so the one validity test below covers both a wrong form and an
    // impossible date such as month 13.
    QDateTime time;
    if (form.match(trimmed).hasMatch())
        time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        return {std::nullopt,
                QStringLiteral("--from wants a time in UTC such as 2027-01-02T03:14:05Z, not \"%1\".").arg(text)};
    // Milliseconds survive as a fraction: 1250 ms becomes 1.25.
    return {double(time.toMSecsSinceEpoch()) / 1000, {}};
}

Parsed<Site> ParseSite(const QString& text)
{
    const QStringList parts = text.split(',');
    const QString usage = QStringLiteral("--site wants LAT,LON or LAT,LON,ALT (degrees north and east, metres), ");
    if (parts.size() < 2 || parts.size() > 3)
        return {std::nullopt, usage + QStringLiteral("not \"%1\".").arg(text)};
    const auto lat = Number(parts[0]), lon = Number(parts[1]);
    // Two parts mean altitude 0, but a trailing comma gives an empty third part, which Number
    // refuses.
    const auto alt = parts.size() == 3 ? Number(parts[2]) : std::optional<double>(0);
    if (!lat || !lon || !alt)
        return {std::nullopt, usage + QStringLiteral("not \"%1\".").arg(text)};
    if (std::fabs(*lat) > 90 || std::fabs(*lon) > 180 || *alt < -1000 || *alt > 100000)
        return {std::nullopt, usage + QStringLiteral("latitude -90 to 90, longitude -180 to 180, altitude "
                                                     "-1000 to 100000; \"%1\" is out of range.")
                                          .arg(text)};
    return {Site{*lat, *lon, *alt}, {}};
}

Parsed<int> ParseDays(const QString& text)
{
    bool ok = false;
    // toInt fails on fractions and on numbers too large for int, so "1.5" is refused rather than
    // cut to 1.
    const int days = text.trimmed().toInt(&ok);
    if (!ok || days < 1 || days > 60)
        return {std::nullopt, QStringLiteral("--days wants a whole number from 1 to 60, not \"%1\".").arg(text)};
    return {days, {}};
}

Parsed<double> ParseMinElevation(const QString& text)
{
    return Ranged(text, "--min-elevation", 0, 89, "degrees");
}

Parsed<double> ParseMinutes(const QString& text)
{
    // The upper limit is 86400 minutes, equal to the 60 days that ParseDays allows.
    Parsed<double> minutes = Ranged(text, "--minutes", 0, 60 * 1440, "minutes");
    // Ranged lets its lower limit through, so 0 has to be refused separately. A failure from
    // Ranged skips this and keeps its own message.
    if (minutes.value && !(*minutes.value > 0))
        return {std::nullopt, QStringLiteral("--minutes wants a number of minutes above 0, not \"%1\".").arg(text)};
    return minutes;
}

Parsed<double> ParseStepSeconds(const QString& text)
{
    // The smallest step is the one millisecond that FormatUtcMilliseconds can show; finer steps
    // would repeat printed times.
    return Ranged(text, "--step", 0.001, 86400, "seconds");
}

} // namespace nobrel::orbit
