// The core's port: its settings in the profile store, opening it, the
// communications command's steps, reconnecting, and closing.
#include "comm_settings.h"
#include "station_core.h"

void CStationCore::LoadCommSettings()
{
    CCommSettings settings;
    if (!CCommSettings::Load(m_store, settings)) {
        MessageBoxA(nullptr,
                    "The registry does not contain serial port configuration data.\n"
                    "Default data will be added to the registry.",
                    "No Registry Data", MB_OK | MB_ICONEXCLAMATION);
        // Nothing is written here; the flag makes Close save the first-run values.
        m_bSettingsDirty = 1;
        settings = CCommSettings::FirstRun();
    }
    m_strPort = settings.m_strPort;
    m_dcb = settings.m_dcb;
}

void CStationCore::SaveCommSettings()
{
    CCommSettings{m_strPort, m_dcb}.Save(m_store);
}

BOOL CStationCore::OpenCommPort()
{
    // The text "NULL" as port name makes the stored settings load; with any other name, the name
    // and line settings already held are used.
    if (m_strPort == "NULL")
        LoadCommSettings();
    m_hComm = OpenStationPort(m_strPort);
    if (m_hComm == INVALID_HANDLE_VALUE) {
        // Reported before the box, so the link's state is already right while the box waits for
        // the user.
        m_link.OnOpenFailed(m_strPort, GetLastError(), nobrel::platform::PortOpenFailure());
        m_bPortReady = 0;
        MessageBoxA(nullptr, "Unable to reserve communications port!", "Port Unavailable", MB_OK | MB_ICONERROR);
        return m_bPortReady;
    }
    m_link.OnOpened(m_strPort);
    SetPortTimeouts();
    if (SetCommState(m_hComm, &m_dcb)) {
        m_bPortReady = 1;
    } else {
        CString strError;
        strError.Format("Unable to set communications parameters!\n Error Code: %d", static_cast<int>(GetLastError()));
        MessageBoxA(nullptr, strError, "Unable to set communications parameters", MB_OK | MB_ICONERROR);
    }
    return m_bPortReady;
}

void CStationCore::SetPortTimeouts()
{
    // In Win32 terms: a read waits without limit for its first byte, then ends after a gap of 5
    // ms; a write gets 100 ms a byte plus 50 ms, so 10 bytes have 1050 ms.
    COMMTIMEOUTS timeouts = {5, 0, 0, 100, 50};
    SetCommTimeouts(m_hComm, &timeouts);
}

void CStationCore::ReleasePort()
{
    // The reader uses the handle, so it has to stop before the handle is closed.
    StopReader();
    if (m_hComm != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hComm);
        m_hComm = INVALID_HANDLE_VALUE;
    }
}

void CStationCore::ReopenPort(HWND hTarget)
{
    // Overwrites m_hComm without closing it, so the port must have been released before.
    m_hComm = OpenStationPort(m_strPort);
    if (m_hComm == INVALID_HANDLE_VALUE) {
        m_link.OnOpenFailed(m_strPort, GetLastError(), nobrel::platform::PortOpenFailure());
        MessageBoxA(nullptr, "Unable to reserve communications port!", "Port Unavailable", MB_OK | MB_ICONERROR);
    } else {
        m_link.OnOpened(m_strPort);
        SetCommState(m_hComm, &m_dcb);
    }
    // Started after a failed open too: KeepLineUp makes no retry while m_bReaderRun is not 1.
    StartReader(hTarget);
}

void CStationCore::OnPortLost()
{
    if (m_hComm != INVALID_HANDLE_VALUE)
        CloseHandle(m_hComm);
    // Marks the handle as closed, so that Reconnect, ReleasePort and Close do not close it again.
    m_hComm = INVALID_HANDLE_VALUE;
    m_bPortReady = 0;
    // Only leaves a code; the next KeepLineUp that finds the reader running turns it into the lost
    // state.
    m_link.OnDeviceGone(ERROR_NOT_READY);
}

void CStationCore::SetPortName(const CString& strPort)
{
    m_strPort = strPort;
    m_bSettingsDirty = 1;
}

void CStationCore::SetLineSettings(const DCB& dcb)
{
    m_dcb = dcb;
    m_bSettingsDirty = 1;
}

void CStationCore::KeepLineUp(HWND hTarget)
{
    // The commands that use the port (Communications, an image transfer) stop
    // the reader first, and it is not started before the view's first update:
    // while it is stopped the port is not ours to touch.
    m_sky.Tick();
    // Comes after the sky's tick, to work on the current sky, and before the return below, so
    // passes are followed even while the reader is stopped.
    m_passes.Tick(m_sky.Sky(), m_sky.Generation(), m_link, ImageBlocks(), PassesFile(),
                  CTime::GetCurrentTime().GetTime());
    if (m_bReaderRun != 1)
        return;
    DWORD dwGone = 0;
    // Taken before RetryDue is asked: OnLost makes a try due at once, so a loss is followed by a
    // reopen in this same call if retrying is on.
    if (m_link.TakeDeviceGone(dwGone) == TRUE)
        m_link.OnLost(dwGone);
    if (m_link.RetryDue() == TRUE)
        Reconnect(hTarget);
}

// The same name again: a by-id link leads to the adapter under whatever
// ttyUSB number it came back as. Nothing is shown in a box: the loss has had
// its box already.
void CStationCore::Reconnect(HWND hTarget)
{
    // Stopped before the handle is closed and before the link's port name, which the reader reads,
    // is written.
    StopReader();
    if (m_hComm != INVALID_HANDLE_VALUE)
        CloseHandle(m_hComm);
    m_hComm = OpenStationPort(m_strPort);
    if (m_hComm == INVALID_HANDLE_VALUE) {
        m_link.OnOpenFailed(m_strPort, GetLastError(), nobrel::platform::PortOpenFailure());
    } else {
        SetPortTimeouts();
        if (SetCommState(m_hComm, &m_dcb))
            m_bPortReady = 1;
        else
            TellPortProblem(m_strPort, "line settings refused (error " + std::to_string(GetLastError()) + ")");
        m_link.OnOpened(m_strPort);
        ++m_nReconnects;
    }
    // Comes last because OnOpened and OnOpenFailed clear the pending loss code; a reader started
    // earlier could have its report wiped.
    StartReader(hTarget);
}

void CStationCore::Close()
{
    m_passes.Close(m_link, ImageBlocks(), PassesFile(), CTime::GetCurrentTime().GetTime());
    if (m_bSettingsDirty == 1) {
        SaveCommSettings();
        m_bSettingsDirty = 0;
    }
    StopReader();
    if (m_hComm != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hComm);
        m_hComm = INVALID_HANDLE_VALUE;
    }
}

QString CStationCore::PassesFile() const
{
    // Worked out at each call from the log's path, so SetLogFile moves this file as well.
    return PassesFileBeside(QString::fromLocal8Bit(m_strLogFile.str().c_str()));
}

HANDLE OpenStationPort(const CString& strPort)
{
    // Share mode 0 asks for sole use; a sharing violation is what the link shows as busy. Failure
    // gives INVALID_HANDLE_VALUE, not null, and the caller closes the handle.
    return CreateFileA(strPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}
