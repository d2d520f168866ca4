/*
 * Reaches into the document's members for tests, reading or setting the hand-off state directly.
 */
#include "station_state.h"

#include <algorithm>

namespace nobrel::test {

TelemetryRecord& Record(CNobrelDoc& doc)
{
    return doc.m_telemetry;
}

std::string LogPath(const CNobrelDoc& doc)
{
    return doc.m_strLogFile.str();
}

bool FramePending(const CNobrelDoc& doc)
{
    return doc.m_bFramePending == 1;
}

bool NewTelemetry(const CNobrelDoc& doc)
{
    return doc.m_bNewTelemetry == 1;
}

void StageHandoff(CNobrelDoc& doc, const std::vector<BYTE>& bytes)
{
    doc.m_csRx.Lock();
    // Bytes beyond RX_BUFFER_SIZE are dropped, and the stored length is the cut one.
    const std::size_t n = std::min<std::size_t>(bytes.size(), RX_BUFFER_SIZE);
    std::copy_n(bytes.begin(), n, doc.m_rxBuffer);
    doc.m_nRxLength = static_cast<DWORD>(n);
    doc.m_csRx.Unlock();
    // Raised last, when buffer and length already agree.
    doc.m_bFramePending = 1;
}

void ClearFramePending(CNobrelDoc& doc)
{
    doc.m_bFramePending = 0;
}

} // namespace nobrel::test
