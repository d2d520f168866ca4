// Bringing the line back by itself after the device has gone or could not
// be opened.
#include "nobrel_doc.h"

#include "app.h"

int ReadReconnectSeconds()
{
    const int nSeconds =
        static_cast<int>(AfxGetApp()->GetProfileInt("Link", "ReconnectSeconds", kDefaultReconnectSeconds));
    return nSeconds < 0 ? kDefaultReconnectSeconds : nSeconds;
}

void CNobrelDoc::KeepLineUp()
{
    // The commands that use the port (Communications, an image transfer) stop
    // the reader first, and it is not started before the view's first update:
    // while it is stopped the port is not ours to touch.
    if (m_bReaderRun != 1)
        return;
    DWORD dwGone = 0;
    if (m_link.TakeDeviceGone(dwGone) == TRUE)
        m_link.OnLost(dwGone);
    if (m_link.RetryDue() != TRUE)
        return;
    // The same name again: a by-id link leads to the adapter under whatever
    // ttyUSB number it came back as. Nothing is shown in a box: the loss has
    // had its box already.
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
    }
    StartReader();
}
