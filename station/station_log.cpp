// The core's telemetry log: one line per update, one header per run.
#include "station_core.h"

#include "log_file.h"
#include "telemetry_log.h"

#include <climits>
#include <unistd.h>

namespace {

// The log path is kept absolute so that nothing that changes the current
// folder later moves the log.
CString AbsolutePath(const CString& strPath)
{
    char cwd[PATH_MAX];
    if (strPath.IsEmpty() || strPath[0] == '/' || !::getcwd(cwd, sizeof cwd))
        return strPath;
    return CString(cwd) + "/" + strPath;
}

} // namespace

void CStationCore::SetLogFile(const CString& strPath)
{
    m_strLogFile = AbsolutePath(strPath);
}

void CStationCore::AppendTelemetryLog(const CString& strCallSign, int nUtcOffset)
{
    const CString strUptime = m_handOff.Uptime();
    const CTime now = CTime::GetCurrentTime();
    // Logged as received all the same; the line's counts keep the suspect ones.
    // The live panels tell UTC from the system's clock, whatever the log's offset.
    nobrel::history::TlmSample sample = nobrel::history::SampleFromRecord(
        m_telemetry, now.GetTime(), nUtcOffset, QByteArrayView(strUptime.str().data(), strUptime.GetLength()));
    sample.utc = now.GetTime();
    const int nSuspect = m_history.Append(sample);
    m_link.Count(LINK_SUSPECT, static_cast<DWORD>(nSuspect));
    CString strText;
    if (m_bLogHeaderWritten == 0)
        strText = kTelemetryLogHeader;
    strText += FormatTelemetryLogLine(m_telemetry, now, nUtcOffset, strUptime, strCallSign);
    if (AppendToFile(m_strLogFile, strText)) {
        ++m_nLogLines;
        m_timeLastLog = now;
        m_bLogHeaderWritten = 1;
        m_bLogFailing = 0;
        return;
    }
    ++m_nLogFailures;
    // Told once each time writing starts to fail; the display goes on.
    if (m_bLogFailing == 1)
        return;
    m_bLogFailing = 1;
    CString strMessage;
    strMessage.Format("Unable to write to the telemetry log\n%s", static_cast<LPCSTR>(m_strLogFile));
    MessageBoxA(nullptr, strMessage, "Telemetry Log", MB_OK | MB_ICONEXCLAMATION);
}
