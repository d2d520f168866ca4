// The station's core, without any window: it owns the port to the PHT and
// its line settings, the downlink reader and the hand-off, the line's state
// and reconnecting, the decoded telemetry, the telemetry log and the live
// history, and hands each frame heard to the sharing sink. The window's
// document and view (and the unattended nobreld) drive it; none of them
// touches the port or the reader's state but through it.
//
// Threads: everything here is called on the user-interface thread (the
// thread that runs the event loop the reader posts to). The reader thread
// touches only the hand-off, the run flag, the port handle (read) and the
// link's counters, as downlink.h says; the sharing sink is called from it.
#pragma once

#include "clock.h"
#include "downlink.h"
#include "frame_handoff.h"
#include "pass_watch.h"
#include "profile.h"
#include "serial.h"
#include "station_link.h"
#include "station_sky.h"
#include "telemetry_history.h"
#include "telemetry_record.h"
#include "text.h"

class CLineFrameSink;
class CWinThread;

class CStationCore {
public:
    // Loads the serial settings (on a first run: a warning box, the
    // built-in settings, marked changed) and opens the port, with boxes for
    // what fails; the core exists whether or not the port could be opened.
    // The store and the sink (may be null) outlive the core.
    CStationCore(CProfileStore& store, CLineFrameSink* pShare);
    ~CStationCore();
    CStationCore(const CStationCore&) = delete;
    CStationCore& operator=(const CStationCore&) = delete;

    // --- The reader. Between StopReader and the next StartReader the caller
    // has the port to itself.
    // Starts the reader, which posts its hand-offs to hTarget; nothing when one runs.
    void StartReader(HWND hTarget);
    // Returns once the reader thread has ended.
    void StopReader();
    BOOL ReaderRuns() const { return m_bReaderRun.load(); }
    // The sink the next reader hands its frames to; may be null.
    void SetLineFrameSink(CLineFrameSink* pShare) { m_pShare = pShare; }

    // The consumers of the reader's two messages; each releases the reader.
    void OnDownlinkTelemetry();
    void OnDownlinkRaw();

    // --- The port and its settings.
    void LoadCommSettings();
    void SaveCommSettings();
    BOOL OpenCommPort();
    void SetPortTimeouts();
    // The communications command's steps: the reader stopped and the port
    // closed; then the port reopened with the settings as they are then,
    // with the box when it cannot be, and the reader started again.
    void ReleasePort();
    void ReopenPort(HWND hTarget);
    // A new port name or line settings, written at Close.
    void SetPortName(const CString& strPort);
    void SetLineSettings(const DCB& dcb);
    const CString& PortName() const { return m_strPort; }
    const DCB& LineSettings() const { return m_dcb; }
    BOOL SettingsChanged() const { return m_bSettingsDirty; }
    // The open port, for a command that has stopped the reader (an image
    // transfer); INVALID_HANDLE_VALUE while none is open.
    HANDLE Port() const { return m_hComm; }
    // The device went away under a command that had the port: it is closed,
    // and the reconnect brings it back once the reader runs again.
    void OnPortLost();
    // Brings a line that is down back, as the communications command does.
    // Called about once a second; nothing while a command has the port (the
    // reader is stopped then), while the line is open, or before a try is due.
    // The sky's refresh and the passes are looked at each time, the port or not.
    void KeepLineUp(HWND hTarget);
    // Changed settings written, a pass under way recorded, the reader stopped, the port closed.
    void Close();

    // --- What has been heard.
    const TelemetryRecord& Telemetry() const { return m_telemetry; }
    CString Uptime() const { return m_handOff.Uptime(); }
    CStationLink& Link() { return m_link; }
    // What the station knows of the sky, loaded with the core; Tick()ed by KeepLineUp.
    CStationSky& Sky() { return m_sky; }
    const CStationSky& Sky() const { return m_sky; }
    // The pass under way or next, followed by KeepLineUp; its record goes to
    // passes.csv beside the telemetry log.
    const CPassWatch& Passes() const { return m_passes; }
    // Image blocks stored (by an image transfer), counted in the pass records.
    void NoteImageBlocks(unsigned long nBlocks) { m_nImageBlocks.fetch_add(nBlocks, std::memory_order_relaxed); }
    unsigned long ImageBlocks() const { return m_nImageBlocks.load(std::memory_order_relaxed); }
    const CStationLink& Link() const { return m_link; }
    nobrel::history::TelemetryHistory& History() { return m_history; }
    // A frame was decoded and is not yet shown and logged.
    BOOL HasNewTelemetry() const { return m_bNewTelemetry; }
    void ClearNewTelemetry() { m_bNewTelemetry = 0; }

    // --- The telemetry log.
    void SetLogFile(const CString& strPath);
    const CString& LogFile() const { return m_strLogFile; }
    // One line of the record as it is now, with the header before the run's
    // first; the live history takes the same update. A box names the file
    // each time writing starts to fail.
    void AppendTelemetryLog(const CString& strCallSign, int nUtcOffset);
    DWORD LogLines() const { return m_nLogLines; }
    // Log lines that could not be written.
    DWORD LogFailures() const { return m_nLogFailures; }
    // Times the line came back by itself after it was lost.
    DWORD Reconnects() const { return m_nReconnects; }
    CTime LastLogTime() const { return m_timeLastLog; }

private:
    friend class CStationCoreAccess; // the tests' look inside

    void Reconnect(HWND hTarget);
    QString PassesFile() const;

    CProfileStore& m_store;
    CLineFrameSink* m_pShare;

    TelemetryRecord m_telemetry{};
    CWinThread* m_pReaderThread = nullptr;
    CFrameHandOff m_handOff;
    BOOL m_bNewTelemetry = 0;
    CSharedFlag m_bReaderRun{0};
    HANDLE m_hComm = INVALID_HANDLE_VALUE;
    CString m_strPort;
    DCB m_dcb{};
    BOOL m_bSettingsDirty = 0;
    BOOL m_bPortReady = 0;
    CString m_strLogFile;
    CStationLink m_link;
    CStationSky m_sky{m_store};
    CPassWatch m_passes;
    std::atomic<unsigned long> m_nImageBlocks{0}; // any thread may store blocks

    BOOL m_bLogHeaderWritten = 0;
    BOOL m_bLogFailing = 0; // set while the log cannot be written: told once per failure
    DWORD m_nLogLines = 0;
    DWORD m_nLogFailures = 0;
    DWORD m_nReconnects = 0;
    CTime m_timeLastLog;
    nobrel::history::TelemetryHistory m_history; // every update of this run
};

// Opens a port as the station does: read and write, exclusive, existing only.
HANDLE OpenStationPort(const CString& strPort);
