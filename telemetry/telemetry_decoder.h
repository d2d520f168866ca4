// Decoding one telemetry frame (kind byte, then the kind's value bytes) into
// the record of latest values.
#pragma once

#include "telemetry_record.h"
#include "win_types.h"

// Stores the values of the frame's kind; kinds above 15 change nothing.
// A field is written only when all of its bytes are in the frame, so a short
// frame leaves the fields it lacks unchanged and no byte past nLength is read.
void DecodeTelemetryFrame(const BYTE* pFrame, DWORD nLength, TelemetryRecord& record);
