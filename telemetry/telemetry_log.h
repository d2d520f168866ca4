// The telemetry log: one comma-separated line per update, one header per run.
#pragma once

#include "clock.h"
#include "telemetry_record.h"
#include "text.h"

// The header written before a run's first line; it ends with "\n " so the
// line after it begins with a space.
extern const char* const kTelemetryLogHeader;

// One data line, ending with "\n". The hour is the local hour plus the
// offset, not brought back into 0..23; the uptime columns are characters
// 0-2, 4-5, 7-8 and 10-11 of the uptime text, as far as it reaches, with a
// CR, LF or NUL written as a space (the text is the satellite's, the line
// structure is ours).
CString FormatTelemetryLogLine(const TelemetryRecord& record, const CTime& time, int nUtcOffset,
                               const CString& strUptime, const CString& strCallSign);
