// Starting and stopping the downlink reader.
#include "nobrel_doc.h"

#include "wnd.h"

void CNobrelDoc::StartReader()
{
    if (m_bReaderRun == 1)
        return;
    auto* pParams = new ReaderParams{&m_bReaderRun, &m_bFramePending, &m_hComm,     AfxGetMainWnd(), &m_csRx,
                                     m_rxBuffer,    &m_nRxLength,     &m_strUptime, &m_link,         s_pLineFrameSink};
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

void CNobrelDoc::StopReader()
{
    m_bFramePending = 0;
    m_bReaderRun = 0;
    if (m_pReaderThread == nullptr)
        return;
    // A read that would wait forever is abandoned.
    CancelSynchronousIo(m_pReaderThread->m_hThread);
    WaitForSingleObject(m_pReaderThread->m_hThread, INFINITE);
    delete m_pReaderThread;
    m_pReaderThread = nullptr;
}
