// The table of telemetry quantities: one entry per field of the record,
// saying where its bytes come from on the line, where it stands in the log,
// in the view, in the graphs and in the settings, and what values it can
// plausibly take. The decoder, the log line and its header, the view's
// lines, the history's quantities, the limits and the CSV headers are all
// read off it; adding a quantity is a record member and one entry here.
//
// Entries that are logged come first, in the order of their log columns
// (the history numbers its quantities the same way); those only decoded and
// kept follow.
#pragma once

#include "telemetry_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nobrel::telemetry {

// Warning and alarm bounds and the plausible range; an absent bound never fires.
struct CDefaultLimits {
    std::optional<double> alarmLow, warnLow, warnHigh, alarmHigh, plausibleLow, plausibleHigh;
};

struct CQuantity {
    const char* pszKey; // settings name, "Limits/<key>/..."
    // The frame kind that carries it (-1: none does), the offset of its
    // first byte in the payload, and its width: 4 bytes little-endian
    // signed, or 1 byte, signed for an 8-bit member and 0..255 for a 32-bit one.
    int nKind;
    int nOffset;
    int nWidth;
    std::int8_t TelemetryRecord::*p8;
    std::int32_t TelemetryRecord::*p32;
    int nLogColumn;        // counting from 1; 0: not logged
    const char* pszHeader; // the log header's name for that column
    const char* pszLabel;  // the view's and the graphs' name; null: not shown
    const char* pszUnit;   // the graphs' and the Health panel's; empty for none
    // Where the view draws it: its line (0..6, -1 not drawn), its place in
    // that line, and the texts before and after the number.
    int nViewLine;
    int nViewSlot;
    const char* pszViewBefore;
    const char* pszViewAfter;
    CDefaultLimits limits;

    std::int32_t Value(const TelemetryRecord& r) const { return p8 ? std::int32_t{r.*p8} : r.*p32; }
};

using R = TelemetryRecord;
inline constexpr CDefaultLimits kNoLimits{};
inline constexpr CDefaultLimits kSunSensor{{}, {}, {}, {}, 0, 4095};
inline constexpr CDefaultLimits kBatteryTemp{-10, 0, 40, 45, -40, 70};
inline constexpr CDefaultLimits kBoardTemp{-30, -20, 60, 70, -60, 90};
inline constexpr const char* kDegrees = "\u00b0C";

// The log's columns 10..14 are headed "+X, -X, +Y, -Y, +Z" although they
// hold +X, +Y, +Z, -X, -Y: the headers follow the file, the labels the values.
inline constexpr CQuantity kQuantityTable[] = {
    {"MainVoltage",
     2,
     1,
     4,
     nullptr,
     &R::nMainVoltage,
     7,
     "Main Voltage",
     "Main Voltage",
     "mV",
     0,
     0,
     "Main Voltage: ",
     "mV",
     {6600, 7000, 8300, 8500, 0, 12000}},
    {"MainCurrent",
     8,
     1,
     4,
     nullptr,
     &R::nMainCurrent,
     8,
     "Main Current",
     "Main Current",
     "mA",
     0,
     1,
     "  Main Current: ",
     "mA",
     {{}, {}, 800, 1200, 0, 5000}},
    {"AmpsInBatteries",
     0,
     1,
     4,
     nullptr,
     &R::nAmpsInBatteries,
     9,
     "Amps In Bat",
     "Amps In Batteries",
     "mAS",
     0,
     2,
     "   Amps In Batteries: ",
     "mAS",
     {-1200, -800, 800, 1200, -5000, 5000}},
    {"PlusX", 5, 1, 4, nullptr, &R::nPlusX, 10, "+X", "+X", "", 3, 0, "+X: ", "", kSunSensor},
    {"PlusY", 5, 5, 4, nullptr, &R::nPlusY, 11, "-X", "+Y", "", 3, 1, "   +Y: ", "", kSunSensor},
    {"PlusZ", 5, 9, 4, nullptr, &R::nPlusZ, 12, "+Y", "+Z", "", 3, 2, "   +Z: ", "", kSunSensor},
    {"MinusX", 5, 13, 4, nullptr, &R::nMinusX, 13, "-Y", "-X", "", 3, 3, "   -X: ", "", kSunSensor},
    {"MinusY", 5, 17, 4, nullptr, &R::nMinusY, 14, "+Z", "-Y", "", 3, 4, "   -Y: ", "", kSunSensor},
    {"Battery1Temp", 4, 1, 1, &R::chBattery1Temp, nullptr, 15, "Battery 1 Temp", "Battery 1", kDegrees, 1, 0,
     "Battery 1: ", "", kBatteryTemp},
    {"Battery2Temp", 4, 2, 1, &R::chBattery2Temp, nullptr, 16, "Battery 2 Temp", "Battery 2", kDegrees, 1, 1,
     "    Battery 2 :  ", "", kBatteryTemp},
    {"CdsDcDcTemp", 4, 3, 1, &R::chCdsDcDcTemp, nullptr, 17, "CDC DC/DC Temp", "CDS DC/DC", kDegrees, 1, 2,
     "   CDS DC/DC : ", "", kBoardTemp},
    {"ModeLDcDcTemp", 4, 4, 1, &R::chModeLDcDcTemp, nullptr, 18, "Mode-L DC/DC Temp", "MODE-L DC/DC", kDegrees, 1, 3,
     "   MODE-L DC/DC: ", "", kBoardTemp},
    {"EmpTemp", 4, 5, 1, &R::chEmpTemp, nullptr, 19, "EMP Temp", "EMP", kDegrees, 1, 4, "    EMP: ", "", kBoardTemp},
    {"MbDcDcTemp", 4, 6, 1, &R::chMbDcDcTemp, nullptr, 20, "MB DC/DC Temp", "MB DC/DC", kDegrees, 2, 0,
     "MB DC/DC : ", "", kBoardTemp},
    {"Deployer1Temp", 4, 7, 1, &R::chDeployer1Temp, nullptr, 21, "Deployer 1 Temp", "Deployer 1", kDegrees, 2, 1,
     "    Deployer 1: ", "", kBoardTemp},
    {"Deployer2Temp", 4, 8, 1, &R::chDeployer2Temp, nullptr, 22, "Deployer 2 Temp", "Deployer 2", kDegrees, 2, 2,
     "    Deployer 2: ", "", kBoardTemp},
    {"ModeLPaTemp", 4, 10, 1, &R::chModeLPaTemp, nullptr, 23, "Mode-L Power Amp Temp", "MODE-L PA", kDegrees, 2, 3,
     "   MODE-L PA   : ", "", kBoardTemp},
    {"CdsBoot", 7, 1, 1, nullptr, &R::nCdsBoot, 24, "CDS Boot", "CDS Boot", "", 4, 1, "    CDS Boot: ", "", kNoLimits},
    {"KorvexBoot", 6, 1, 1, nullptr, &R::nKorvexBoot, 25, "KORVEX Boot", "KORVEX BOOT", "", 4, 0, "KORVEX BOOT: ", "",
     kNoLimits},
    {"ImagesAvailable", 3, 1, 1, nullptr, &R::nImagesAvailable, 26, "Images", "Images Available", "", 4, 3,
     "   Images Available: ", "", kNoLimits},
    {"ResetCount",
     14,
     1,
     1,
     &R::chResetCount,
     nullptr,
     27,
     "Reset Count",
     "Reset Count",
     "",
     4,
     2,
     "   Reset Count: ",
     "",
     {{}, {}, {}, {}, 0, 127}},
    {"ModeLState", 10, 1, 1, &R::chModeLState, nullptr, 28, "Mode-L State", "Mode-L", "", 5, 0, "Mode-L: ", "",
     kNoLimits},
    {"ModeAState", 11, 1, 1, &R::chModeAState, nullptr, 29, "Mode-A State", "Mode-A", "", 5, 1, "   Mode-A: ", "",
     kNoLimits},
    {"KorvexState", 13, 1, 1, &R::chKorvexState, nullptr, 30, "KORVEX State", "KORVEX", "", 5, 2, "   KORVEX: ", "",
     kNoLimits},
    {"CamerasState", 12, 1, 1, &R::chCamerasState, nullptr, 31, "Cameras State", "Cameras", "", 5, 3,
     "   Cameras: ", "", kNoLimits},
    // No frame kind sets it: it is shown and logged as 0.
    {"DeployerState", -1, 0, 1, &R::chDeployerState, nullptr, 32, "Deployer State", "Antennae Deployer", "", 5, 4,
     "  Antennae Deployer: ", "", kNoLimits},
    {"PanelState", 15, 1, 1, &R::chPanelState, nullptr, 33, "Panel State", "Panel", "", 6, 0, "Panel: ", "", kNoLimits},
    // Received and kept, neither shown nor logged.
    {"UnlabelledTemp", 4, 9, 1, &R::chUnlabelledTemp, nullptr, 0, nullptr, nullptr, "", -1, 0, nullptr, nullptr,
     kNoLimits},
    {"Kind1Value", 1, 1, 4, nullptr, &R::nKind1Value, 0, nullptr, nullptr, "", -1, 0, nullptr, nullptr, kNoLimits},
    {"Kind9Value", 9, 1, 1, nullptr, &R::nKind9Value, 0, nullptr, nullptr, "", -1, 0, nullptr, nullptr, kNoLimits},
};

inline constexpr int kQuantityEntries = static_cast<int>(std::size(kQuantityTable));
inline constexpr int kViewLines = 7;
// The log's columns before the quantities: month, day, year, hour, minute, second.
inline constexpr int kClockColumns = 6;

constexpr int CountLogged()
{
    int n = 0;
    for (const CQuantity& q : kQuantityTable)
        n += q.nLogColumn > 0 ? 1 : 0;
    return n;
}
inline constexpr int kLoggedQuantities = CountLogged();

// The logged entries come first, in column order from column 7 on, each
// quantity has exactly one member, and a width the decoder knows.
constexpr bool TableIsOrdered()
{
    for (int i = 0; i < kQuantityEntries; ++i) {
        const CQuantity& q = kQuantityTable[i];
        const bool bLogged = i < kLoggedQuantities;
        if ((q.nLogColumn > 0) != bLogged || (bLogged && q.nLogColumn != kClockColumns + 1 + i))
            return false;
        if ((q.p8 == nullptr) == (q.p32 == nullptr) || (q.nWidth != 1 && q.nWidth != 4) || (q.nWidth == 4 && q.p8))
            return false;
    }
    return true;
}
static_assert(TableIsOrdered());

// The index of the entry with this settings key; fails to compile for a key no entry has.
consteval int QuantityIndex(std::string_view key)
{
    for (int i = 0; i < kQuantityEntries; ++i)
        if (key == kQuantityTable[i].pszKey)
            return i;
    throw "no such quantity";
}

} // namespace nobrel::telemetry
