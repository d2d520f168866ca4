// The core's life, the reader's start and stop, and the consumers of its
// hand-offs.
#include "station_core.h"

#include "comm_settings.h"
#include "quantity_limits.h"
#include "telemetry_decoder.h"
#include "thread.h"

CStationCore::CStationCore(CProfileStore& store, CLineFrameSink* pShare) : m_store(store), m_pShare(pShare)
{
    m_strLogFile = "Default.tlm";
    LoadCommSettings();
    m_link.m_nReconnectSeconds = CLinkSettings::Load(m_store).m_nReconnectSeconds;
    // What the sensors can give: a value outside is counted as suspect, with or without a window.
    m_history.SetPlausible(nobrel::history::PlausibleOf(nobrel::history::LoadLimits(m_store)));
    m_sky.Load();
    OpenCommPort();
}

CStationCore::~CStationCore()
{
    Close();
}

void CStationCore::StartReader(HWND hTarget)
{
    if (m_bReaderRun == 1)
        return;
    m_handOff.SetTarget(hTarget);
    auto* pParams = new CReaderParams{&m_bReaderRun, &m_hComm, &m_handOff, &m_link, m_pShare};
    m_bReaderRun = 1;
    // Started suspended so that the thread object outlives the thread for StopReader's wait.
    m_pReaderThread = AfxBeginThread(ReaderThreadProc, pParams, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
    if (m_pReaderThread == nullptr) {
        delete pParams;
        m_bReaderRun = 0;
        return;
    }
    m_pReaderThread->m_bAutoDelete = FALSE;
    m_pReaderThread->ResumeThread();
}

void CStationCore::StopReader()
{
    m_handOff.Release();
    m_bReaderRun = 0;
    if (m_pReaderThread == nullptr)
        return;
    // A read that would wait forever is abandoned.
    CancelSynchronousIo(m_pReaderThread->m_hThread);
    WaitForSingleObject(m_pReaderThread->m_hThread, INFINITE); // blocks until the reader has ended
    delete m_pReaderThread;
    m_pReaderThread = nullptr;
}

void CStationCore::OnDownlinkTelemetry()
{
    BYTE frame[RX_BUFFER_SIZE];
    const DWORD nLength = m_handOff.Take(frame);
    switch (DecodeTelemetryFrame(frame, nLength, m_telemetry)) {
    case TELEMETRY_DECODED:
        m_link.Count(LINK_TELEMETRY);
        m_link.NoteFrame();
        break;
    case TELEMETRY_SHORT:
        m_link.Count(LINK_SHORT);
        break;
    case TELEMETRY_UNKNOWN_KIND:
        m_link.Count(LINK_UNKNOWN_KIND);
        break;
    }
    m_bNewTelemetry = 1;
    m_handOff.Release();
}

void CStationCore::OnDownlinkRaw()
{
    m_handOff.Release(); // the stray byte is not used
}
