// The reader's hand-offs on the user-interface thread.
#include "nobrel_view.h"
#include "telemetry_decoder.h"

#include <cstring>

void CNobrelView::OnDownlinkTelemetry()
{
    CNobrelDoc* pDoc = GetDocument();
    BYTE frame[RX_BUFFER_SIZE];
    pDoc->m_csRx.Lock();
    DWORD nLength = pDoc->m_nRxLength;
    if (nLength > RX_BUFFER_SIZE)
        nLength = RX_BUFFER_SIZE;
    std::memcpy(frame, pDoc->m_rxBuffer, nLength);
    pDoc->m_csRx.Unlock();
    switch (DecodeTelemetryFrame(frame, nLength, pDoc->m_telemetry)) {
    case TELEMETRY_DECODED:
        pDoc->m_link.Count(LINK_TELEMETRY);
        pDoc->m_link.NoteFrame();
        break;
    case TELEMETRY_SHORT:
        pDoc->m_link.Count(LINK_SHORT);
        break;
    case TELEMETRY_UNKNOWN_KIND:
        pDoc->m_link.Count(LINK_UNKNOWN_KIND);
        break;
    }
    pDoc->m_bNewTelemetry = 1;
    pDoc->m_bFramePending = 0;
}

void CNobrelView::OnDownlinkRaw()
{
    GetDocument()->m_bFramePending = 0;
}
