// Appending one line to the telemetry log.
#include "log_file.h"
#include "nobrel_view.h"
#include "telemetry_log.h"

void CNobrelView::AppendTelemetryLog()
{
    CNobrelDoc* pDoc = GetDocument();
    pDoc->m_csRx.Lock();
    const CString strUptime = pDoc->m_strUptime;
    pDoc->m_csRx.Unlock();

    const CTime now = CTime::GetCurrentTime();
    // Logged as received all the same; the line's counts keep the suspect ones.
    // The live panels tell UTC from the system's clock, whatever the log's offset.
    nobrel::history::TlmSample sample = nobrel::history::SampleFromRecord(
        pDoc->m_telemetry, now.GetTime(), m_nUtcOffset, QByteArrayView(strUptime.str().data(), strUptime.GetLength()));
    sample.utc = now.GetTime();
    const int nSuspect = m_history.Append(sample);
    pDoc->m_link.Count(LINK_SUSPECT, static_cast<DWORD>(nSuspect));
    CString strText;
    if (m_bLogHeaderWritten == 0)
        strText = kTelemetryLogHeader;
    strText += FormatTelemetryLogLine(pDoc->m_telemetry, now, m_nUtcOffset, strUptime, m_strCallSign);
    if (AppendToFile(pDoc->m_strLogFile, strText)) {
        ++pDoc->m_nLogLines;
        pDoc->m_timeLastLog = now;
        m_bLogHeaderWritten = 1;
        m_bLogFailing = 0;
        return;
    }
    // Told once each time writing starts to fail; the display goes on.
    if (m_bLogFailing == 1)
        return;
    m_bLogFailing = 1;
    CString strMessage;
    strMessage.Format("Unable to write to the telemetry log\n%s", static_cast<LPCSTR>(pDoc->m_strLogFile));
    MessageBoxA(nullptr, strMessage, "Telemetry Log", MB_OK | MB_ICONEXCLAMATION);
}
