/*
 * Supplies the fixed description of each logged quantity and turns a value into display text. Info
 * is the one way to the table; FormatValue looks the unit up through it, except for the uptime,
 * which goes to FormatUptime instead.
 */
#include "quantities.h"

#include <cmath>

namespace nobrel::history {

namespace {

// Row position is the Quantity value, so the rows must stay in the order of that enum. For the
// single-column rows the position is nColumn - 7: column 15 sits at index 8, kBattery1Temp.
constexpr std::array<QuantityInfo, kQuantityCount> kQuantities = {{
    {7, "Main Voltage", "Main Voltage", "MainVoltage", "mV"},
    {8, "Main Current", "Main Current", "MainCurrent", "mA"},
    {9, "Amps In Bat", "Amps In Batteries", "AmpsInBatteries", "mAS"},
    {10, "+X", "+X", "PlusX", ""},
    {11, "-X", "+Y", "PlusY", ""},
    {12, "+Y", "+Z", "PlusZ", ""},
    {13, "-Y", "-X", "MinusX", ""},
    {14, "+Z", "-Y", "MinusY", ""},
    {15, "Battery 1 Temp", "Battery 1", "Battery1Temp", "\u00b0C"},
    {16, "Battery 2 Temp", "Battery 2", "Battery2Temp", "\u00b0C"},
    {17, "CDC DC/DC Temp", "CDS DC/DC", "CdsDcDcTemp", "\u00b0C"},
    {18, "Mode-L DC/DC Temp", "MODE-L DC/DC", "ModeLDcDcTemp", "\u00b0C"},
    {19, "EMP Temp", "EMP", "EmpTemp", "\u00b0C"},
    {20, "MB DC/DC Temp", "MB DC/DC", "MbDcDcTemp", "\u00b0C"},
    {21, "Deployer 1 Temp", "Deployer 1", "Deployer1Temp", "\u00b0C"},
    {22, "Deployer 2 Temp", "Deployer 2", "Deployer2Temp", "\u00b0C"},
    {23, "Mode-L Power Amp Temp", "MODE-L PA", "ModeLPaTemp", "\u00b0C"},
    {24, "CDS Boot", "CDS Boot", "CdsBoot", ""},
    {25, "KORVEX Boot", "KORVEX BOOT", "KorvexBoot", ""},
    {26, "Images", "Images Available", "ImagesAvailable", ""},
    {27, "Reset Count", "Reset Count", "ResetCount", ""},
    {28, "Mode-L State", "Mode-L", "ModeLState", ""},
    {29, "Mode-A State", "Mode-A", "ModeAState", ""},
    {30, "KORVEX State", "KORVEX", "KorvexState", ""},
    {31, "Cameras State", "Cameras", "CamerasState", ""},
    {32, "Deployer State", "Antennae Deployer", "DeployerState", ""},
    {33, "Panel State", "Panel", "PanelState", ""},
    {34, "UpDays, UpHours, UpMinutes, UpSeconds", "Uptime", "Uptime", "s"},
}};

// Drops any fraction, then splits the whole seconds: 93784 gives 1 day and 7384 s over, shown as
// "1 d 02:03:04".
QString FormatUptime(double seconds)
{
    const auto s = static_cast<long long>(seconds);
    return QStringLiteral("%1 d %2:%3:%4")
        .arg(s / 86400)
        .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// An index outside the table, a negative one included, makes at() throw std::out_of_range.
const QuantityInfo& Info(int nQuantity)
{
    return kQuantities.at(static_cast<std::size_t>(nQuantity));
}

QString FormatValue(int nQuantity, double value)
{
    // NaN has to leave here, since FormatUptime converts to an integer, which is undefined for
    // NaN.
    if (std::isnan(value))
        return QStringLiteral("-");
    if (nQuantity == kUptime)
        return FormatUptime(value);
    // Fifteen significant digits show every 32-bit whole number in full, without an exponent.
    const QString text = QString::number(value, 'g', 15);
    const QString unit = QString::fromUtf8(Info(nQuantity).unit);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace nobrel::history
