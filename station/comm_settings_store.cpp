// The serial settings in the profile store's "Communications" section, and
// opening the port with them.
#include "comm_settings_values.h"
#include "nobrel_doc.h"

#include "app.h"

// The default "NONE" doubles as the sign that no port is stored. In that case COM1 and the
// first-run line settings are set in memory and marked dirty; nothing is written to the store
// here.
void CNobrelDoc::LoadCommSettings()
{
    CWinApp* pApp = AfxGetApp();
    m_strPort = pApp->GetProfileString(kCommSection, "Port", "NONE");
    if (m_strPort == "NONE") {
        MessageBoxA(nullptr,
                    "The registry does not contain serial port configuration data.\n"
                    "Default data will be added to the registry.",
                    "No Registry Data", MB_OK | MB_ICONEXCLAMATION);
        m_bSettingsDirty = 1;
        m_strPort = "COM1";
        FirstRunDcb(m_dcb);
        return;
    }
    ReadDcbValues(pApp->GetProfileStore(), m_dcb);
}

void CNobrelDoc::SaveCommSettings()
{
    CWinApp* pApp = AfxGetApp();
    pApp->WriteProfileString(kCommSection, "Port", m_strPort);
    WriteDcbValues(pApp->GetProfileStore(), m_dcb);
}

BOOL CNobrelDoc::OpenCommPort()
{
    // The text "NULL" as port name makes the settings load first; with any other name the port
    // opens with those already in memory.
    if (m_strPort == "NULL")
        LoadCommSettings();
    m_hComm = OpenStationPort(m_strPort);
    if (m_hComm == INVALID_HANDLE_VALUE) {
        // The error is read before the message box, whose own calls could replace it.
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

void CNobrelDoc::SetPortTimeouts()
{
    // Reads have no total limit: they wait for a first byte, then end after a gap of 5 ms. A write
    // may take 100 ms per byte plus 50, so 10 bytes get 1050 ms.
    COMMTIMEOUTS timeouts = {5, 0, 0, 100, 50};
    SetCommTimeouts(m_hComm, &timeouts);
}
