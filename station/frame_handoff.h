// The hand-off from the downlink reader to the user-interface thread: one
// item at a time (a telemetry payload or a stray byte) in a buffer under a
// lock, the pending flag, the message posted about it, and the reader's wait
// until the item has been consumed. The satellite's uptime text, which the
// reader replaces itself, is kept under the same lock.
//
// Reader thread: Hand, SetUptime. User-interface thread: Take and Release
// (in the consumer of a message), Uptime, SetTarget (while no reader runs).
// Release is also how StopReader frees a reader that waits.
#pragma once

#include "downlink.h"
#include "sync.h"
#include "text.h"

class CFrameHandOff {
public:
    // Copies the item in, raises the pending flag, posts the message to the
    // target window, then blocks until the consumer has released the item or
    // bRun is no longer 1 (each pass sleeps in Sleep(0), which waits there
    // until the posted message has been delivered).
    void Hand(const BYTE* pItem, DWORD nBytes, UINT message, const CSharedFlag& bRun);
    // The item's bytes, copied out under the lock; at most RX_BUFFER_SIZE.
    DWORD Take(BYTE* pOut);
    // Ends every consumer: the reader may read on.
    void Release() { m_bFramePending = 0; }
    BOOL Pending() const { return m_bFramePending.load(); }
    // Where the reader posts.
    void SetTarget(HWND hWnd) { m_hWnd = hWnd; }

    void SetUptime(const CString& strUptime);
    CString Uptime() const;

private:
    friend class CStationCoreAccess; // the tests' look inside

    mutable CCriticalSection m_csRx; // held only while bytes or text are copied in or out
    BYTE m_rxBuffer[RX_BUFFER_SIZE] = {};
    DWORD m_nRxLength = 0;
    CSharedFlag m_bFramePending{0};
    CString m_strUptime = "Uptime is <unknown>";
    HWND m_hWnd = nullptr;
};
