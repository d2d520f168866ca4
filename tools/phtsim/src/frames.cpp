/*
 * Builds the byte sequences for the line from plain values. The per-kind functions put the kind
 * byte first, append the value, and pass the payload to TelemetryFrame, the one place that writes
 * lead byte and length. Uptime frames bypass it, having a fixed size and no length field. Every
 * function is free of shared state and returns a new buffer.
 */
#include "phtsim/frames.h"

#include <algorithm>
#include <cstdio>

namespace phtsim {
namespace {

void PutInt32(Bytes& out, std::int32_t value)
{
    // Shifting the unsigned form sends two's complement, low byte first: -2 goes out as FE FF FF
    // FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

Bytes KindPayload(Kind kind)
{
    return Bytes{static_cast<std::uint8_t>(kind)};
}

} // namespace

Bytes TelemetryFrame(std::span<const std::uint8_t> payload)
{
    // The cut comes before the buffer is sized, so the length field, the copy and the frame size
    // agree. A payload of 300 bytes gives the length bytes 2C 01.
    const std::size_t length = std::min(payload.size(), kMaxPayload);
    // Sized once and filled in place (growing a three-byte vector by insert
    // trips a false -Warray-bounds in optimised GCC 12 builds).
    Bytes frame(3 + length);
    frame[0] = kTelemetryLead;
    frame[1] = static_cast<std::uint8_t>(length & 0xFF);
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    std::copy_n(payload.begin(), length, frame.begin() + 3);
    return frame;
}

Bytes Int32Frame(Kind kind, std::int32_t value)
{
    Bytes payload = KindPayload(kind);
    PutInt32(payload, value);
    // Always eight bytes in all: MainVoltage with 7800 (0x1E78) becomes 05 05 00 02 78 1E 00 00.
    return TelemetryFrame(payload);
}

Bytes ByteFrame(Kind kind, std::uint8_t value)
{
    Bytes payload = KindPayload(kind);
    payload.push_back(value);
    return TelemetryFrame(payload);
}

Bytes AmpsInBatteriesFrame(std::int32_t milliamps)
{
    return Int32Frame(Kind::AmpsInBatteries, milliamps);
}
Bytes Kind1ValueFrame(std::int32_t value)
{
    return Int32Frame(Kind::Kind1Value, value);
}
Bytes MainVoltageFrame(std::int32_t millivolts)
{
    return Int32Frame(Kind::MainVoltage, millivolts);
}
Bytes ImagesAvailableFrame(std::uint8_t count)
{
    return ByteFrame(Kind::ImagesAvailable, count);
}
Bytes KorvexBootFrame(std::uint8_t count)
{
    return ByteFrame(Kind::KorvexBoot, count);
}
Bytes CdsBootFrame(std::uint8_t count)
{
    return ByteFrame(Kind::CdsBoot, count);
}
Bytes MainCurrentFrame(std::int32_t milliamps)
{
    return Int32Frame(Kind::MainCurrent, milliamps);
}
Bytes Kind9ValueFrame(std::uint8_t value)
{
    return ByteFrame(Kind::Kind9Value, value);
}

Bytes ModeLStateFrame(std::int8_t state)
{
    // The cast keeps the bit pattern, so a state of -1 travels as FF; the other signed one-byte
    // kinds do the same.
    return ByteFrame(Kind::ModeLState, static_cast<std::uint8_t>(state));
}
Bytes ModeAStateFrame(std::int8_t state)
{
    return ByteFrame(Kind::ModeAState, static_cast<std::uint8_t>(state));
}
Bytes CamerasStateFrame(std::int8_t state)
{
    return ByteFrame(Kind::CamerasState, static_cast<std::uint8_t>(state));
}
Bytes KorvexStateFrame(std::int8_t state)
{
    return ByteFrame(Kind::KorvexState, static_cast<std::uint8_t>(state));
}
Bytes ResetCountFrame(std::int8_t count)
{
    return ByteFrame(Kind::ResetCount, static_cast<std::uint8_t>(count));
}
Bytes PanelStateFrame(std::int8_t state)
{
    return ByteFrame(Kind::PanelState, static_cast<std::uint8_t>(state));
}

Bytes TemperaturesFrame(const Temperatures& celsius)
{
    Bytes payload = KindPayload(Kind::Temperatures);
    // Ten readings after the kind byte make a payload of 11 and a frame of 14 bytes. Readings
    // carry no label, so their position in the array is their only identity.
    for (std::int8_t t : celsius)
        payload.push_back(static_cast<std::uint8_t>(t));
    return TelemetryFrame(payload);
}

Bytes SunSensorsFrame(const SunSensors& readings)
{
    Bytes payload = KindPayload(Kind::SunSensors);
    // Five 32-bit readings and the kind byte make a payload of 21 bytes.
    for (std::int32_t r : readings)
        PutInt32(payload, r);
    return TelemetryFrame(payload);
}

std::string UptimeText(std::chrono::seconds uptime)
{
    // A negative uptime counts as 0, since the cast to unsigned would otherwise turn it into a
    // huge number.
    const auto seconds = static_cast<std::uint64_t>(std::max<std::chrono::seconds::rep>(uptime.count(), 0));
    const auto days = static_cast<unsigned>((seconds / 86400) % 1000);
    const auto hours = static_cast<unsigned>(seconds / 3600 % 24);
    const auto minutes = static_cast<unsigned>(seconds / 60 % 60);
    const auto secs = static_cast<unsigned>(seconds % 60);
    char text[16];
    // 90061 s gives 001:01:01:01. With days below 1000 the text is 12 characters plus its zero
    // byte, which fits the buffer.
    std::snprintf(text, sizeof text, "%03u:%02u:%02u:%02u", days, hours, minutes, secs);
    return text;
}

Bytes UptimeFrame(std::string_view text)
{
    Bytes frame(kUptimeFrameSize, 0);
    frame[0] = kUptimeLead;
    const std::size_t n = std::min(text.size(), kUptimeTextSize);
    // Text starts at offset 23 - 13 = 10, behind the lead byte and nine zeros; whatever it does
    // not fill stays zero from the construction above.
    std::copy_n(text.begin(), n, frame.begin() + (kUptimeFrameSize - kUptimeTextSize));
    return frame;
}

Bytes UptimeFrame(std::chrono::seconds uptime)
{
    return UptimeFrame(UptimeText(uptime));
}

} // namespace phtsim
