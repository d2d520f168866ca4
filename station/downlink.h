// The downlink reader: the messages it posts, the flags it shares with the
// user-interface thread, and what it is given when it starts.
#pragma once

#include "messages.h"
#include "win_types.h"

#include <atomic>

class CFrameHandOff;
class CLineFrameSink;
class CStationLink;

// Posted by the reader to the consumer's window, both parameters 0.
constexpr UINT WM_DOWNLINK_RAW = WM_USER;           // one stray byte in the hand-off buffer
constexpr UINT WM_DOWNLINK_TELEMETRY = WM_USER + 1; // one telemetry payload in the hand-off buffer
constexpr UINT WM_DOWNLINK_UNUSED = WM_USER + 2;    // posted by nothing; its handler does nothing

constexpr int RX_BUFFER_SIZE = 1024;

// Flags shared between the threads without the lock, as whole 32-bit values.
using CSharedFlag = std::atomic<BOOL>;
static_assert(sizeof(CSharedFlag) == 4);

// What the reader thread needs; handed over on the heap, copied and freed first.
struct CReaderParams {
    CSharedFlag* pRun;       // the reader runs while it is 1
    HANDLE* pComm;           // the port, read at every use
    CFrameHandOff* pHandOff; // where items go, and the uptime text
    CStationLink* pLink;     // counts what is heard, takes a report of the device gone
    CLineFrameSink* pShare;  // takes each frame as it was on the line; may be null
};

UINT ReaderThreadProc(LPVOID pParam);
