// The view's seven text lines for a record, as the table of quantities
// places each value.
#pragma once

#include "quantity_table.h"
#include "telemetry_record.h"
#include "text.h"

struct CTelemetryLines {
    CString lines[nobrel::telemetry::kViewLines];
};
CTelemetryLines FormatTelemetryLines(const TelemetryRecord& r);
