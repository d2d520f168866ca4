/*
 * Records downlink messages together with a copy of the document's receive buffer, then clears the
 * pending flag at once or when a test calls Acknowledge.
 */
#include "handoff_consumer.h"

#include <QWidget>

namespace nobrel::test {

HandoffConsumer::HandoffConsumer(CNobrelDoc& doc) : m_doc(doc)
{
    Attach(new QWidget);
}

HandoffConsumer::~HandoffConsumer()
{
    DestroyWindow();
}

LRESULT HandoffConsumer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_DOWNLINK_RAW && message != WM_DOWNLINK_TELEMETRY)
        return CWnd::WindowProc(message, wParam, lParam);
    // Length and bytes are read under one hold of the lock, so they belong together.
    m_doc.m_csRx.Lock();
    const DWORD n = m_doc.m_nRxLength;
    m_handoffs.push_back({message, std::vector<BYTE>(m_doc.m_rxBuffer, m_doc.m_rxBuffer + n)});
    m_doc.m_csRx.Unlock();
    if (m_bAutoAcknowledge)
        Acknowledge();
    return 0;
}

void HandoffConsumer::Acknowledge()
{
    m_doc.m_bFramePending = 0;
}

} // namespace nobrel::test
