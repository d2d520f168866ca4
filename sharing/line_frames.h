// Frames as they were on the line from the PHT, the bytes that are shared:
// a telemetry frame (lead byte 0x05, payload length low byte first, payload
// of at most 1024 bytes) or an uptime frame (0x55 and 22 bytes). Stray bytes
// are no frames and are never shared.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace nobrel::sharing {

inline constexpr char kTelemetryLead = 0x05;
inline constexpr char kUptimeLead = 0x55;
inline constexpr int kUptimeFrameSize = 23;
inline constexpr int kMaxPayload = 1024;

bool IsLineFrame(QByteArrayView bytes);
// The telemetry frame that carried this payload, as the reader hands payloads
// on; empty for a payload over 1024 bytes.
QByteArray TelemetryLineFrame(QByteArrayView payload);

} // namespace nobrel::sharing
