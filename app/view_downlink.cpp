// The reader's hand-offs on the user-interface thread, taken by the core.
#include "nobrel_doc.h"
#include "nobrel_view.h"

void CNobrelView::OnDownlinkTelemetry()
{
    GetDocument()->Core().OnDownlinkTelemetry();
}

void CNobrelView::OnDownlinkRaw()
{
    GetDocument()->Core().OnDownlinkRaw();
}
