// The logged quantities: the numeric log columns 7..33 in log order, then the
// satellite's uptime in seconds (from log columns 34..37).
#pragma once

#include <QString>

#include <array>

namespace nobrel::history {

enum Quantity : int {
    kMainVoltage,
    kMainCurrent,
    kAmpsInBatteries,
    kPlusX,
    kPlusY,
    kPlusZ,
    kMinusX,
    kMinusY,
    kBattery1Temp,
    kBattery2Temp,
    kCdsDcDcTemp,
    kModeLDcDcTemp,
    kEmpTemp,
    kMbDcDcTemp,
    kDeployer1Temp,
    kDeployer2Temp,
    kModeLPaTemp,
    kCdsBoot,
    kKorvexBoot,
    kImagesAvailable,
    kResetCount,
    kModeLState,
    kModeAState,
    kKorvexState,
    kCamerasState,
    kDeployerState,
    kPanelState,
    kUptime,
    kQuantityCount
};

struct QuantityInfo {
    int nColumn;        // first log column, counting from 1
    const char* header; // the log header's name for that column
    const char* label;  // as the view labels it
    const char* key;    // settings name, "Limits/<key>/..."
    const char* unit;   // empty when the value has none
};

// Columns 10..14 hold +X, +Y, +Z, -X, -Y although their headers read
// "+X, -X, +Y, -Y, +Z": the labels follow the values, the headers the file.
const QuantityInfo& Info(int nQuantity);

// The value with its unit, as the health panel shows it; the uptime as
// "D d HH:MM:SS".
QString FormatValue(int nQuantity, double value);

} // namespace nobrel::history
