// Appending one line to the telemetry log, with the profile's callsign and offset.
#include "nobrel_doc.h"
#include "nobrel_view.h"

void CNobrelView::AppendTelemetryLog()
{
    GetDocument()->Core().AppendTelemetryLog(m_strCallSign, m_nUtcOffset);
}
