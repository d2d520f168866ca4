// A telemetry frame on the line whose payload carries its number, so that a
// test can tell which frames a server got and in what order.
#pragma once

#include "line_frames.h"

#include <QByteArray>

namespace nobrel::test {

// Kind 2 (main voltage) with the number as its value.
inline QByteArray NumberedFrame(int number)
{
    const char payload[] = {2, char(number & 0xFF), char((number >> 8) & 0xFF), 0, 0};
    return sharing::TelemetryLineFrame(QByteArrayView(payload, sizeof payload));
}

} // namespace nobrel::test
