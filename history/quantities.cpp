/*
 * Builds at compile time one table of log columns, names and units, with the uptime as its last
 * row, and turns values into text. Info reads a row by index, and FormatValue takes its unit from
 * there, except for the uptime, which is split into days and a clock time.
 */
#include "quantities.h"

#include <cmath>

namespace nobrel::history {

namespace {

constexpr std::array<QuantityInfo, kQuantityCount> MakeInfo()
{
    std::array<QuantityInfo, kQuantityCount> info{};
    for (int q = 0; q < kUptime; ++q) {
        const telemetry::CQuantity& e = telemetry::kQuantityTable[q];
        info[static_cast<std::size_t>(q)] = {e.nLogColumn, e.pszHeader, e.pszLabel, e.pszKey, e.pszUnit};
    }
    info[kUptime] = {telemetry::kClockColumns + kUptime + 1, "UpDays, UpHours, UpMinutes, UpSeconds", "Uptime",
                     "Uptime", "s"};
    return info;
}

constexpr std::array<QuantityInfo, kQuantityCount> kQuantities = MakeInfo();

QString FormatUptime(double seconds)
{
    // The fraction is cut off, not rounded: 93784.9 becomes 93784, shown as 1 d 02:03:04.
    const auto s = static_cast<long long>(seconds);
    return QStringLiteral("%1 d %2:%3:%4")
        .arg(s / 86400)
        .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

const QuantityInfo& Info(int nQuantity)
{
    return kQuantities.at(static_cast<std::size_t>(nQuantity));
}

QString FormatValue(int nQuantity, double value)
{
    // Tested before the uptime branch, because converting NaN to an integer is undefined.
    if (std::isnan(value))
        return QStringLiteral("-");
    if (nQuantity == kUptime)
        return FormatUptime(value);
    const QString text = QString::number(value, 'g', 15);
    const QString unit = QString::fromUtf8(Info(nQuantity).unit);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace nobrel::history
