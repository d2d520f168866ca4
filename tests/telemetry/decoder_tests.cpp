// Decoding telemetry frames into the record of latest values.
#include "telemetry_decoder.h"

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// memset clears any padding along with the fields, because Same compares raw bytes and stray
// padding would make equal records differ.
TelemetryRecord Zero()
{
    TelemetryRecord r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Runs one frame over a copy of r and returns the copy, so the caller's record stays as it was. To
// accumulate frames, pass the last result back in; without r the frame meets a zero record.
TelemetryRecord Decode(std::vector<BYTE> frame, TelemetryRecord r = Zero(), TelemetryVerdict* pVerdict = nullptr)
{
    const TelemetryVerdict verdict = DecodeTelemetryFrame(frame.data(), static_cast<DWORD>(frame.size()), r);
    if (pVerdict)
        *pVerdict = verdict;
    return r;
}

// Comparing the whole record also catches a frame that changes a field it should leave alone,
// which checking only the expected field would miss.
bool Same(const TelemetryRecord& a, const TelemetryRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Each case decodes one frame into a zero record and compares all of it, and the verdict, with
// what the case expects.
TEST(Decoder, FrameKinds)
{
    struct Case {
        const char* name;
        std::vector<BYTE> frame;
        std::function<void(TelemetryRecord&)> expect; // what the frame changes in a zero record
        TelemetryVerdict verdict = TELEMETRY_DECODED;
    };
    // The first byte is the kind, and 32-bit values follow low byte first: FD 1C 00 00 is 0x1CFD,
    // 7421, and 18 FC FF FF is -1000. One-byte fields differ in sign: FF gives 255 in
    // nImagesAvailable but -1 in chModeLState. A short frame keeps the values that are whole: in
    // the last case 7 is stored, while the two bytes 8, 0 are too few for nPlusY, which stays 0.
    const Case cases[] = {
        {"kind 0 signed", {0, 0x18, 0xFC, 0xFF, 0xFF}, [](auto& r) { r.nAmpsInBatteries = -1000; }},
        {"kind 1", {1, 1, 0, 0, 0}, [](auto& r) { r.nKind1Value = 1; }},
        {"kind 2", {2, 0xFD, 0x1C, 0, 0}, [](auto& r) { r.nMainVoltage = 7421; }},
        {"kind 3 unsigned", {3, 0xFF}, [](auto& r) { r.nImagesAvailable = 255; }},
        {"kind 15 alone", {15}, [](auto&) {}, TELEMETRY_SHORT},
        {"kind 4 ten signed bytes",
         {4, 21, 0x80, 3, 4, 5, 6, 7, 8, 9, 0xF6},
         [](auto& r) {
             // Ten bytes go to ten fields in frame order; 0x80 and 0xF6 show that they are signed,
             // as -128 and -10.
             r.chBattery1Temp = 21, r.chBattery2Temp = -128, r.chCdsDcDcTemp = 3, r.chModeLDcDcTemp = 4;
             r.chEmpTemp = 5, r.chMbDcDcTemp = 6, r.chDeployer1Temp = 7, r.chDeployer2Temp = 8;
             r.chUnlabelledTemp = 9, r.chModeLPaTemp = -10;
         }},
        {"kind 5",
         {5, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0},
         [](auto& r) { r.nPlusX = 1, r.nPlusY = 2, r.nPlusZ = 3, r.nMinusX = 4, r.nMinusY = 5; }},
        {"kind 6", {6, 0xF6}, [](auto& r) { r.nKorvexBoot = 246; }},
        {"kind 7", {7, 2}, [](auto& r) { r.nCdsBoot = 2; }},
        {"kind 8", {8, 0x38, 0x01, 0, 0}, [](auto& r) { r.nMainCurrent = 312; }},
        {"kind 9", {9, 0x80}, [](auto& r) { r.nKind9Value = 128; }},
        {"kind 10", {10, 0xFF}, [](auto& r) { r.chModeLState = -1; }},
        {"kind 11", {11, 1}, [](auto& r) { r.chModeAState = 1; }},
        {"kind 12", {12, 1}, [](auto& r) { r.chCamerasState = 1; }},
        {"kind 13", {13, 1}, [](auto& r) { r.chKorvexState = 1; }},
        {"kind 14 signed", {14, 0xFF}, [](auto& r) { r.chResetCount = -1; }},
        {"kind 15", {15, 1}, [](auto& r) { r.chPanelState = 1; }},
        {"longer frame: extra bytes ignored", {3, 4, 9, 9, 9}, [](auto& r) { r.nImagesAvailable = 4; }},
        {"kind 16 changes nothing", {16, 1, 2, 3, 4}, [](auto&) {}, TELEMETRY_UNKNOWN_KIND},
        {"kind 255 changes nothing", {255, 1, 2, 3, 4}, [](auto&) {}, TELEMETRY_UNKNOWN_KIND},
        {"empty frame", {}, [](auto&) {}, TELEMETRY_SHORT},
        {"kind alone", {2}, [](auto&) {}, TELEMETRY_SHORT},
        {"short 32-bit value left unchanged", {0, 0x18, 0xFC, 0xFF}, [](auto&) {}, TELEMETRY_SHORT},
        {"short kind 4: the bytes present",
         {4, 1, 2},
         [](auto& r) { r.chBattery1Temp = 1, r.chBattery2Temp = 2; },
         TELEMETRY_SHORT},
        {"short kind 5: whole values only", {5, 7, 0, 0, 0, 8, 0}, [](auto& r) { r.nPlusX = 7; }, TELEMETRY_SHORT},
    };
    for (const Case& c : cases) {
        TelemetryRecord expected = Zero();
        c.expect(expected);
        TelemetryVerdict verdict{};
        EXPECT_TRUE(Same(Decode(c.frame, Zero(), &verdict), expected)) << c.name;
        EXPECT_EQ(verdict, c.verdict) << c.name;
    }
}

// Two properties: no kind of frame touches chDeployerState, and a later frame keeps what an
// earlier one of another kind stored.
TEST(Decoder, FramesAccumulateAndNothingWritesTheDeployerState)
{
    TelemetryRecord r = Decode({2, 0xFD, 0x1C, 0, 0});
    r = Decode({8, 0x38, 0x01, 0, 0}, r);
    // An int counter is needed: a BYTE would wrap from 255 to 0 and the loop would not end.
    for (int kind = 0; kind < 256; ++kind) {
        // 22 bytes are more than the longest kind here needs (kind 5: 1 + 5 * 4 = 21), so no known
        // kind stops short. The nonzero filler makes a stray write visible.
        std::vector<BYTE> frame(22, 0x7F);
        frame[0] = static_cast<BYTE>(kind);
        r = Decode(frame, r);
    }
    EXPECT_EQ(r.chDeployerState, 0);
    // The loop has overwritten the voltage and the current, so accumulation is checked from a
    // fresh record.
    r = Zero();
    r = Decode({2, 0xFD, 0x1C, 0, 0}, r);
    r = Decode({8, 0x38, 0x01, 0, 0}, r);
    EXPECT_EQ(r.nMainVoltage, 7421);
    EXPECT_EQ(r.nMainCurrent, 312);
}
