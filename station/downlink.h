// The downlink reader: what it shares with the user-interface thread.
#pragma once

#include "messages.h"
#include "sync.h"
#include "text.h"

#include <atomic>

class CLineFrameSink;
class CStationLink;
class CWnd;

// Posted by the reader to the main window, both parameters 0.
constexpr UINT WM_DOWNLINK_RAW = WM_USER;           // one stray byte in the hand-off buffer
constexpr UINT WM_DOWNLINK_TELEMETRY = WM_USER + 1; // one telemetry payload in the hand-off buffer

constexpr int RX_BUFFER_SIZE = 1024;

// Flags shared between the threads without the lock, as whole 32-bit values.
using CSharedFlag = std::atomic<BOOL>;
static_assert(sizeof(CSharedFlag) == 4);

// Handed to the reader thread, which copies it and frees it first.
struct ReaderParams {
    CSharedFlag* pRun;
    CSharedFlag* pFramePending;
    HANDLE* pComm; // read at every use
    CWnd* pMainWnd;
    CCriticalSection* pLock;
    BYTE* pBuffer; // RX_BUFFER_SIZE bytes
    DWORD* pLength;
    CString* pUptime;
    CStationLink* pLink;    // counts what the reader hears, takes its report of a device gone
    CLineFrameSink* pShare; // takes each frame as it was on the line, for sharing; may be null
};

UINT ReaderThreadProc(LPVOID pParam);
