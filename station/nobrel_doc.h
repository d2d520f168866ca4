// The station document: owns the port to the PHT, its line settings, the
// telemetry record, the uptime text, the log path and what the downlink
// reader shares with the user-interface thread.
#pragma once

#include "clock.h"
#include "docview.h"
#include "downlink.h"
#include "serial.h"
#include "station_link.h"
#include "telemetry_record.h"
#include "thread.h"

namespace nobrel::image {
class TransferListener;
}
class CLineFrameSink;
struct ImageTransferOutcome;

class CNobrelDoc : public CDocument {
    DECLARE_DYNCREATE(CNobrelDoc)

public:
    CNobrelDoc();
    ~CNobrelDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;

    void StartReader();
    void StopReader();
    void LoadCommSettings();
    void SaveCommSettings();
    BOOL OpenCommPort();
    void SetPortTimeouts();
    BOOL RetrieveImage(int nImage, ImageTransferOutcome* pOutcome = nullptr);
    // Brings a line that is down back, as the communications command does:
    // reader stopped, port closed and opened again with m_dcb and the
    // time-outs, reader started. Called about once a second by the main frame;
    // it does nothing while a command has the port (the reader is stopped
    // then), while the line is open, or before the next try is due.
    void KeepLineUp();

    TelemetryRecord m_telemetry;
    CWinThread* m_pReaderThread = nullptr;
    BYTE m_rxBuffer[RX_BUFFER_SIZE];
    DWORD m_nRxLength = 0;
    BOOL m_bNewTelemetry = 0;
    CCriticalSection m_csRx;
    CSharedFlag m_bReaderRun{0};
    CSharedFlag m_bFramePending{0};
    HANDLE m_hComm = INVALID_HANDLE_VALUE;
    CString m_strPort;
    DCB m_dcb;
    BOOL m_bSettingsDirty = 0;
    BOOL m_bPortReady = 0;
    CString m_strUptime;
    CString m_strLogFile;
    // The line's state and what the reader has heard since the start.
    CStationLink m_link;
    // For the unattended status line: log lines written this run.
    DWORD m_nLogLines = 0;
    CTime m_timeLastLog;
    // Told of every block cycle of an image transfer (the image viewer); may be null.
    nobrel::image::TransferListener* m_pImageListener = nullptr;
    // 1 while RetrieveImage runs: the window that shows the document must not
    // close (and free it) under the transfer.
    BOOL m_bImageTransfer = 0;

    // A log file given on the command line: the next new document takes it
    // without asking (once).
    static CString s_strNextLogFile;
    // Takes every frame the reader hears, for sharing; set by the
    // application before the first document and kept for the whole run.
    static CLineFrameSink* s_pLineFrameSink;

    DECLARE_MESSAGE_MAP()
};

// Opens a port as the station does: read and write, exclusive, existing only.
HANDLE OpenStationPort(const CString& strPort);
// [Link] ReconnectSeconds: seconds between tries to open a port that is
// down, 0 for never; a value that is negative or no number reads as 2.
int ReadReconnectSeconds();
