/*
 * Passes one item at a time to the consumer of a posted message: Hand fills the buffer and waits
 * on the pending flag, which Take leaves raised, so the consumer must also call Release.
 */
#include "frame_handoff.h"

#include <cstring>

void CFrameHandOff::Hand(const BYTE* pItem, DWORD nBytes, UINT message, const CSharedFlag& bRun)
{
    m_csRx.Lock();
    std::memcpy(m_rxBuffer, pItem, nBytes);
    m_nRxLength = nBytes;
    m_csRx.Unlock();
    // Raised before the post: otherwise the consumer's Release could come first and be overwritten
    // here.
    m_bFramePending = 1;
    PostMessageA(m_hWnd, message, 0, 0);
    while (bRun.load() == 1) {
        Sleep(0); // blocks until the message is delivered (or its bound)
        if (m_bFramePending.load() != 1)
            break;
    }
}

DWORD CFrameHandOff::Take(BYTE* pOut)
{
    m_csRx.Lock();
    DWORD nLength = m_nRxLength;
    if (nLength > RX_BUFFER_SIZE)
        nLength = RX_BUFFER_SIZE;
    std::memcpy(pOut, m_rxBuffer, nLength);
    m_csRx.Unlock();
    return nLength;
}

void CFrameHandOff::SetUptime(const CString& strUptime)
{
    m_csRx.Lock();
    m_strUptime = strUptime;
    m_csRx.Unlock();
}

CString CFrameHandOff::Uptime() const
{
    m_csRx.Lock();
    CString strUptime = m_strUptime;
    m_csRx.Unlock();
    return strUptime;
}
