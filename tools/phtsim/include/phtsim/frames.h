// What the PHT puts on the line: telemetry frames of kinds 0..15, uptime
// frames and raw bytes, each built as the exact bytes sent.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phtsim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kTelemetryLead = 0x05;
inline constexpr std::uint8_t kUptimeLead = 0x55;
inline constexpr std::size_t kUptimeFrameSize = 23;
inline constexpr std::size_t kUptimeTextSize = 13;
inline constexpr std::size_t kMaxPayload = 0xFFFF;

enum class Kind : std::uint8_t {
    AmpsInBatteries = 0,
    Kind1Value = 1,
    MainVoltage = 2,
    ImagesAvailable = 3,
    Temperatures = 4,
    SunSensors = 5,
    KorvexBoot = 6,
    CdsBoot = 7,
    MainCurrent = 8,
    Kind9Value = 9,
    ModeLState = 10,
    ModeAState = 11,
    CamerasState = 12,
    KorvexState = 13,
    ResetCount = 14,
    PanelState = 15,
};

// Battery 1, battery 2, CDS DC/DC, Mode-L DC/DC, EMP, MB DC/DC, deployer 1,
// deployer 2, unlabelled, Mode-L power amplifier; degrees Celsius.
using Temperatures = std::array<std::int8_t, 10>;
// +X, +Y, +Z, -X, -Y in the order they travel.
using SunSensors = std::array<std::int32_t, 5>;

// 0x05, payload length low byte first, payload. A payload longer than 65535
// bytes is cut there, as the length field can say no more.
Bytes TelemetryFrame(std::span<const std::uint8_t> payload);

// Frames of one kind; each takes the value(s) of its kind.
Bytes AmpsInBatteriesFrame(std::int32_t milliamps);
Bytes Kind1ValueFrame(std::int32_t value);
Bytes MainVoltageFrame(std::int32_t millivolts);
Bytes ImagesAvailableFrame(std::uint8_t count);
Bytes TemperaturesFrame(const Temperatures& celsius);
Bytes SunSensorsFrame(const SunSensors& readings);
Bytes KorvexBootFrame(std::uint8_t count);
Bytes CdsBootFrame(std::uint8_t count);
Bytes MainCurrentFrame(std::int32_t milliamps);
Bytes Kind9ValueFrame(std::uint8_t value);
Bytes ModeLStateFrame(std::int8_t state);
Bytes ModeAStateFrame(std::int8_t state);
Bytes CamerasStateFrame(std::int8_t state);
Bytes KorvexStateFrame(std::int8_t state);
Bytes ResetCountFrame(std::int8_t count);
Bytes PanelStateFrame(std::int8_t state);

// Generic forms: a 32-bit kind (0, 1, 2, 8) or a one-byte kind (3, 6, 7, 9..15).
Bytes Int32Frame(Kind kind, std::int32_t value);
Bytes ByteFrame(Kind kind, std::uint8_t value);

// "ddd:hh:mm:ss", zero padded; days count on modulo 1000 so the layout holds.
std::string UptimeText(std::chrono::seconds uptime);

// 0x55, nine zero bytes, then 13 bytes of text: cut after 13, zero padded
// when shorter (so a 12-character text ends with its zero byte).
Bytes UptimeFrame(std::string_view text);
Bytes UptimeFrame(std::chrono::seconds uptime);

} // namespace phtsim
