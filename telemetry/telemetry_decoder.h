// Decoding one telemetry frame (kind byte, then the kind's value bytes) into
// the record of latest values.
#pragma once

#include "telemetry_record.h"
#include "win_types.h"

enum TelemetryVerdict {
    TELEMETRY_DECODED,      // every value of its kind was in the frame
    TELEMETRY_SHORT,        // no kind byte, or some value's bytes missing
    TELEMETRY_UNKNOWN_KIND, // kinds 16..255
};

// Stores the values of the frame's kind, as the table of quantities places
// them; a kind that no quantity has (16..255) changes nothing.
// A field is written only when all of its bytes are in the frame, so a short
// frame leaves the fields it lacks unchanged and no byte past nLength is read.
TelemetryVerdict DecodeTelemetryFrame(const BYTE* pFrame, DWORD nLength, TelemetryRecord& record);
