/*
 * Records each downlink message posted to its window together with the bytes in the core's receive
 * buffer.
 */
#include "handoff_consumer.h"

#include "core_inside.h"

namespace nobrel::test {

HandoffConsumer::HandoffConsumer(CStationCore& core) : m_core(core), m_hWnd(nobrel::platform::RegisterMessageSink(this))
{
}

HandoffConsumer::~HandoffConsumer()
{
    nobrel::platform::UnregisterMessageSink(m_hWnd);
}

LRESULT HandoffConsumer::OnPostedMessage(UINT message, WPARAM, LPARAM)
{
    if (message != WM_DOWNLINK_RAW && message != WM_DOWNLINK_TELEMETRY)
        return 0;
    CoreInside inside = Inside(m_core);
    // Length and bytes are copied under one lock so that they belong together. The pending flag is
    // cleared only after the copy is made.
    inside.m_csRx.Lock();
    const DWORD n = inside.m_nRxLength;
    m_handoffs.push_back({message, std::vector<BYTE>(inside.m_rxBuffer, inside.m_rxBuffer + n)});
    inside.m_csRx.Unlock();
    if (m_bAutoAcknowledge)
        Acknowledge();
    return 0;
}

void HandoffConsumer::Acknowledge()
{
    Inside(m_core).m_bFramePending = 0;
}

} // namespace nobrel::test
