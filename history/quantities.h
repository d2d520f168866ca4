// The logged quantities: the numeric log columns in log order, as the table
// of quantities gives them, then the satellite's uptime in seconds (from the
// four uptime columns).
#pragma once

#include "quantity_table.h"

#include <QString>

#include <array>

namespace nobrel::history {

// A quantity is its entry's index in the table of quantities; the uptime
// follows the logged ones. The names are for code about one quantity.
inline constexpr int kMainVoltage = telemetry::QuantityIndex("MainVoltage");
inline constexpr int kMainCurrent = telemetry::QuantityIndex("MainCurrent");
inline constexpr int kAmpsInBatteries = telemetry::QuantityIndex("AmpsInBatteries");
inline constexpr int kPlusX = telemetry::QuantityIndex("PlusX");
inline constexpr int kPlusY = telemetry::QuantityIndex("PlusY");
inline constexpr int kPlusZ = telemetry::QuantityIndex("PlusZ");
inline constexpr int kMinusX = telemetry::QuantityIndex("MinusX");
inline constexpr int kMinusY = telemetry::QuantityIndex("MinusY");
inline constexpr int kBattery1Temp = telemetry::QuantityIndex("Battery1Temp");
inline constexpr int kBattery2Temp = telemetry::QuantityIndex("Battery2Temp");
inline constexpr int kCdsDcDcTemp = telemetry::QuantityIndex("CdsDcDcTemp");
inline constexpr int kModeLDcDcTemp = telemetry::QuantityIndex("ModeLDcDcTemp");
inline constexpr int kEmpTemp = telemetry::QuantityIndex("EmpTemp");
inline constexpr int kMbDcDcTemp = telemetry::QuantityIndex("MbDcDcTemp");
inline constexpr int kDeployer1Temp = telemetry::QuantityIndex("Deployer1Temp");
inline constexpr int kDeployer2Temp = telemetry::QuantityIndex("Deployer2Temp");
inline constexpr int kModeLPaTemp = telemetry::QuantityIndex("ModeLPaTemp");
inline constexpr int kCdsBoot = telemetry::QuantityIndex("CdsBoot");
inline constexpr int kKorvexBoot = telemetry::QuantityIndex("KorvexBoot");
inline constexpr int kImagesAvailable = telemetry::QuantityIndex("ImagesAvailable");
inline constexpr int kResetCount = telemetry::QuantityIndex("ResetCount");
inline constexpr int kModeLState = telemetry::QuantityIndex("ModeLState");
inline constexpr int kModeAState = telemetry::QuantityIndex("ModeAState");
inline constexpr int kKorvexState = telemetry::QuantityIndex("KorvexState");
inline constexpr int kCamerasState = telemetry::QuantityIndex("CamerasState");
inline constexpr int kDeployerState = telemetry::QuantityIndex("DeployerState");
inline constexpr int kPanelState = telemetry::QuantityIndex("PanelState");
inline constexpr int kUptime = telemetry::kLoggedQuantities;
inline constexpr int kQuantityCount = kUptime + 1;

struct QuantityInfo {
    int nColumn;        // first log column, counting from 1
    const char* header; // the log header's name for that column
    const char* label;  // as the view labels it
    const char* key;    // settings name, "Limits/<key>/..."
    const char* unit;   // empty when the value has none
};

// Read off the table of quantities (the uptime's from the log's uptime columns).
const QuantityInfo& Info(int nQuantity);

// The value with its unit, as the health panel shows it; the uptime as
// "D d HH:MM:SS".
QString FormatValue(int nQuantity, double value);

} // namespace nobrel::history
