/*
 * Tells whether bytes are one whole frame, and wraps a payload into one.
 */
#include "line_frames.h"

namespace nobrel::sharing {

bool IsLineFrame(QByteArrayView bytes)
{
    if (bytes.size() == kUptimeFrameSize && bytes[0] == kUptimeLead)
        return true;
    if (bytes.size() < 3 || bytes[0] != kTelemetryLead)
        return false;
    // The casts keep length bytes above 0x7F from counting as negative where char is signed: 0x2C
    // 0x01 gives 44 + 256 = 300.
    const qsizetype length = static_cast<unsigned char>(bytes[1]) + 256 * static_cast<unsigned char>(bytes[2]);
    return length <= kMaxPayload && bytes.size() == 3 + length;
}

QByteArray TelemetryLineFrame(QByteArrayView payload)
{
    if (payload.size() > kMaxPayload)
        return {};
    QByteArray frame;
    frame.reserve(3 + payload.size());
    frame.append(kTelemetryLead);
    frame.append(static_cast<char>(payload.size() & 0xFF));
    frame.append(static_cast<char>(payload.size() >> 8));
    frame.append(payload);
    return frame;
}

} // namespace nobrel::sharing
