// The latest decoded housekeeping values, one field per quantity.
#pragma once

#include <cstdint>

// The decoder writes these members through the quantity table's member pointers, so their order
// here is free. None has an initialiser: a record must be value-initialised to start at zero.
struct TelemetryRecord {
    std::int8_t chBattery1Temp;
    std::int8_t chBattery2Temp;
    std::int8_t chCdsDcDcTemp;
    std::int8_t chModeLDcDcTemp;
    std::int8_t chEmpTemp;
    std::int8_t chMbDcDcTemp;
    std::int8_t chDeployer1Temp;
    std::int8_t chDeployer2Temp;
    std::int8_t chUnlabelledTemp;
    std::int8_t chModeLPaTemp;
    std::int32_t nMainVoltage; // mV
    std::int32_t nKind1Value;
    std::int32_t nMainCurrent;     // mA
    std::int32_t nAmpsInBatteries; // mAS
    std::int32_t nPlusX;
    std::int32_t nPlusY;
    std::int32_t nPlusZ;
    std::int32_t nMinusX;
    std::int32_t nMinusY;
    std::int8_t chModeLState;
    std::int8_t chModeAState;
    std::int8_t chDeployerState; // no frame kind sets it
    std::int8_t chCamerasState;
    std::int8_t chKorvexState;
    std::int8_t chPanelState;
    // Signed, so a byte of 200 reads as -56.
    std::int8_t chResetCount;
    // This and the next three come from one unsigned byte; the wider type keeps 200 as 200.
    std::int32_t nKind9Value;      // 0..255
    std::int32_t nKorvexBoot;      // 0..255
    std::int32_t nCdsBoot;         // 0..255
    std::int32_t nImagesAvailable; // 0..255: images on board
};
