// Arbitrary frames into the decoder: no byte past the frame is read, and only
// the fields of the frame's kind may change.
#include "telemetry_decoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Byte ranges of the record that each kind may write.
bool MayChange(int kind, std::size_t offset)
{
    const TelemetryRecord r{};
    auto in = [&](const void* field, std::size_t size) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(field) - reinterpret_cast<const char*>(&r));
        return offset >= at && offset < at + size;
    };
    switch (kind) {
    case 0: return in(&r.nAmpsInBatteries, 4);
    case 1: return in(&r.nKind1Value, 4);
    case 2: return in(&r.nMainVoltage, 4);
    case 3: return in(&r.nImagesAvailable, 4);
    case 4: return in(&r.chBattery1Temp, 10);
    case 5: return in(&r.nPlusX, 20);
    case 6: return in(&r.nKorvexBoot, 4);
    case 7: return in(&r.nCdsBoot, 4);
    case 8: return in(&r.nMainCurrent, 4);
    case 9: return in(&r.nKind9Value, 4);
    case 10: return in(&r.chModeLState, 1);
    case 11: return in(&r.chModeAState, 1);
    case 12: return in(&r.chCamerasState, 1);
    case 13: return in(&r.chKorvexState, 1);
    case 14: return in(&r.chResetCount, 1);
    case 15: return in(&r.chPanelState, 1);
    default: return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1024)
        return -1; // the hand-off never exceeds its buffer
    // A copy of exactly the input's size, so that a read past it is caught.
    std::vector<BYTE> frame(data, data + size);
    TelemetryRecord before;
    std::memset(&before, 0xA5, sizeof before);
    TelemetryRecord after = before;
    DecodeTelemetryFrame(frame.data(), static_cast<DWORD>(frame.size()), after);
    const int kind = size > 0 ? frame[0] : -1;
    const auto* b = reinterpret_cast<const unsigned char*>(&before);
    const auto* a = reinterpret_cast<const unsigned char*>(&after);
    for (std::size_t i = 0; i < sizeof before; ++i)
        if (a[i] != b[i] && !MayChange(kind, i))
            std::abort();
    return 0;
}
