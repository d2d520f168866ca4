// The downlink reader thread: splits the byte stream from the PHT into
// telemetry frames, uptime frames and stray bytes, one item at a time.
#include "downlink.h"

#include "clock.h"
#include "frame_handoff.h"
#include "line_frame_sink.h"
#include "serial.h"
#include "station_link.h"

#include <cstring>
#include <pthread.h>
#include <utility>

namespace {

constexpr BYTE LEAD_TELEMETRY = 0x05;
constexpr BYTE LEAD_UPTIME = 0x55;
constexpr DWORD UPTIME_BODY = 22;
constexpr int UPTIME_TEXT_FIRST = 10;
constexpr int UPTIME_TEXT_SIZE = 13;

class CDownlinkReader {
public:
    explicit CDownlinkReader(const CReaderParams& params) : m_p(params) {}
    void Run();

private:
    bool Running() const { return m_p.pRun->load() == 1; }
    DWORD Poll();
    bool WaitForLeadByte();
    // Waits until nBytes are queued; false when the item ends (stopped or
    // timed out, which drops the frame as short).
    bool WaitForQueued(DWORD nBytes);
    void TellLoss();
    // One read into the frame buffer at nOffset; false when it failed (and was reported).
    bool Read(DWORD nOffset, DWORD nBytes, DWORD* pnRead);
    void OnTelemetryLead();
    void OnUptimeLead();
    void StrayByte();
    void HandOff(DWORD nBytes, UINT message);
    void Tell(const char* pszText);
    bool Sharing() const { return m_p.pShare && m_p.pShare->IsSharing(); }

    CReaderParams m_p;
    bool m_bLossTold = false; // this run has shown the box for a device gone
    BYTE m_frame[RX_BUFFER_SIZE];
};

DWORD CDownlinkReader::Poll()
{
    m_p.pLink->NoteTurn();
    DWORD dwErrors = 0;
    COMSTAT stat{};
    // Blocks in the port layer while nothing is new: until a byte, the
    // reader's stop or the clock's next second.
    if (ClearCommError(*m_p.pComm, &dwErrors, &stat))
        return stat.cbInQue;
    // A device that has gone fails every poll from then on: once is news.
    if (GetLastError() == ERROR_NOT_READY) {
        m_p.pLink->OnDeviceGone(ERROR_NOT_READY);
        if (Running())
            TellLoss();
    }
    return 0;
}

// Each loss of the device is told once, however it shows.
void CDownlinkReader::TellLoss()
{
    if (std::exchange(m_bLossTold, true))
        return;
    Tell("Error Reading Port!!!");
}

// Blocks until the user has dismissed the box (or the reader is stopped).
void CDownlinkReader::Tell(const char* pszText)
{
    MessageBoxA(nullptr, pszText, "Communications Error", MB_OK | MB_ICONERROR);
}

bool CDownlinkReader::WaitForLeadByte()
{
    for (;;) {
        if (!Running())
            return false;
        const DWORD queued = Poll();
        Sleep(0); // a yield: the poll itself waited for the line
        if (queued > 0)
            return Running();
    }
}

bool CDownlinkReader::WaitForQueued(DWORD nBytes)
{
    // The count is polled afresh before the first test: the last poll was taken
    // before the bytes just read left the queue.
    const CTime start = CTime::GetCurrentTime();
    long long elapsed = 0;
    DWORD queued = Poll();
    while (queued < nBytes && Running() && elapsed < 1) {
        elapsed = CTime::GetCurrentTime() - start;
        queued = Poll();
        Sleep(0); // a yield: the poll itself waited for the line
    }
    if (!Running())
        return false;
    if (elapsed >= 1) {
        m_p.pLink->Count(LINK_SHORT);
        if (Sharing())
            m_p.pShare->FrameCutShort();
    }
    return elapsed < 1;
}

bool CDownlinkReader::Read(DWORD nOffset, DWORD nBytes, DWORD* pnRead)
{
    *pnRead = 0;
    // Blocks until nBytes came, or the line paused past the interval time-out
    // after a byte, or the reader is stopped.
    if (ReadFile(*m_p.pComm, m_frame + nOffset, nBytes, pnRead, nullptr))
        return true;
    // A read abandoned because the reader is being stopped is no error.
    if (!Running())
        return false;
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_NOT_READY) {
        m_p.pLink->OnDeviceGone(dwError);
        TellLoss();
    } else {
        m_p.pLink->OnReadFailed(dwError);
        Tell("Error Reading Port!!!");
    }
    return false;
}

void CDownlinkReader::Run()
{
    COMMTIMEOUTS timeouts = {5, 0, 0, 0, 0};
    SetCommTimeouts(*m_p.pComm, &timeouts);
    while (Running()) {
        if (!WaitForLeadByte())
            break;
        DWORD nRead = 0;
        if (!Read(0, 1, &nRead) || nRead != 1)
            continue; // the item is dropped; poll again
        if (m_frame[0] == LEAD_TELEMETRY)
            OnTelemetryLead();
        else if (m_frame[0] == LEAD_UPTIME)
            OnUptimeLead();
        else
            StrayByte();
    }
}

void CDownlinkReader::OnTelemetryLead()
{
    DWORD nRead = 0;
    if (!WaitForQueued(2) || !Read(0, 2, &nRead))
        return;
    if (nRead != 2) {
        m_p.pLink->Count(LINK_SHORT);
        if (Sharing())
            m_p.pShare->FrameCutShort();
        return;
    }
    const DWORD nLength = m_frame[0] + 256u * m_frame[1];
    // Longer than the buffers: dropped; its payload is read as stray bytes
    // until a lead byte starts a new item.
    if (nLength > RX_BUFFER_SIZE) {
        m_p.pLink->Count(LINK_OVERSIZED);
        return;
    }
    // A frame without payload has nothing to wait for, but is handed off only
    // while the reader runs, as every other frame.
    if (nLength == 0 ? !Running() : (!WaitForQueued(nLength) || !Read(0, nLength, &nRead)))
        return;
    const DWORD nPayload = nLength > 0 ? nRead : 0;
    // Stamped before the hand-off, shared after it: the view gets the frame
    // first, and the time is that of the line, not of the view's turn.
    const bool bShare = Sharing() && nPayload == nLength;
    const auto arrived = bShare ? std::chrono::system_clock::now() : std::chrono::system_clock::time_point();
    HandOff(nPayload, WM_DOWNLINK_TELEMETRY);
    // The hand-off buffer is the view's; the frame is still whole in m_frame.
    if (bShare)
        m_p.pShare->ShareFrame(LINE_FRAME_TELEMETRY, m_frame, nPayload, arrived);
}

void CDownlinkReader::OnUptimeLead()
{
    DWORD nRead = 0;
    if (!Read(1, UPTIME_BODY, &nRead))
        return;
    if (nRead != UPTIME_BODY) {
        m_p.pLink->Count(LINK_SHORT); // lost
        if (Sharing())
            m_p.pShare->FrameCutShort();
        return;
    }
    const char* pText = reinterpret_cast<const char*>(m_frame + UPTIME_TEXT_FIRST);
    m_p.pHandOff->SetUptime(CString(pText, static_cast<int>(strnlen(pText, UPTIME_TEXT_SIZE))));
    m_p.pLink->Count(LINK_UPTIME);
    m_p.pLink->NoteFrame();
    if (Sharing())
        m_p.pShare->ShareFrame(LINE_FRAME_UPTIME, m_frame, 1 + UPTIME_BODY, std::chrono::system_clock::now());
}

void CDownlinkReader::StrayByte()
{
    m_p.pLink->Count(LINK_STRAY);
    HandOff(1, WM_DOWNLINK_RAW);
}

void CDownlinkReader::HandOff(DWORD nBytes, UINT message)
{
    m_p.pHandOff->Hand(m_frame, nBytes, message, *m_p.pRun); // blocks until consumed
}

} // namespace

UINT ReaderThreadProc(LPVOID pParam)
{
    // Named, so that a look at the process (top -H, a debugger) tells it apart.
    pthread_setname_np(pthread_self(), "nobrel-reader");
    auto* pParams = static_cast<CReaderParams*>(pParam);
    CDownlinkReader reader(*pParams);
    delete pParams;
    reader.Run();
    return 0;
}
