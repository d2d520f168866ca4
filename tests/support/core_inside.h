// The tests' look inside the station core: its state by the names the
// station has always given it, as references that may be read and set.
#pragma once

#include "station_core.h"

namespace nobrel::test {

struct CoreInside {
    TelemetryRecord& m_telemetry;
    CWinThread*& m_pReaderThread;
    BYTE (&m_rxBuffer)[RX_BUFFER_SIZE];
    DWORD& m_nRxLength;
    BOOL& m_bNewTelemetry;
    CCriticalSection& m_csRx;
    CSharedFlag& m_bReaderRun;
    CSharedFlag& m_bFramePending;
    HANDLE& m_hComm;
    CString& m_strPort;
    DCB& m_dcb;
    BOOL& m_bSettingsDirty;
    BOOL& m_bPortReady;
    CString& m_strUptime;
    CString& m_strLogFile;
    CStationLink& m_link;
    DWORD& m_nLogLines;
    CTime& m_timeLastLog;
};

CoreInside Inside(CStationCore& core);
// Of whatever holds a core: the window's document, a test station.
template <class Holder>
requires requires(Holder& h)
{
    h.Core();
}
CoreInside Inside(Holder& holder)
{
    return Inside(holder.Core());
}

} // namespace nobrel::test

class CStationCoreAccess {
public:
    static nobrel::test::CoreInside Of(CStationCore& c)
    {
        CFrameHandOff& h = c.m_handOff;
        return {c.m_telemetry,  c.m_pReaderThread, h.m_rxBuffer,   h.m_nRxLength, c.m_bNewTelemetry, h.m_csRx,
                c.m_bReaderRun, h.m_bFramePending, c.m_hComm,      c.m_strPort,   c.m_dcb,           c.m_bSettingsDirty,
                c.m_bPortReady, h.m_strUptime,     c.m_strLogFile, c.m_link,      c.m_nLogLines,     c.m_timeLastLog};
    }
};

inline nobrel::test::CoreInside nobrel::test::Inside(CStationCore& core)
{
    return CStationCoreAccess::Of(core);
}

using nobrel::test::Inside;
