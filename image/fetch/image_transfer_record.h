// What a transfer keeps beside its image: the block map, written cycle by
// cycle, and the listener told of every cycle (the image viewer, live).
#pragma once

#include "text.h"
#include "win_types.h"

#include "block_map.h"
#include "block_map_writer.h"

namespace nobrel::image {
class TransferListener;
}

class CImageTransferRecord {
public:
    explicit CImageTransferRecord(nobrel::image::TransferListener* pListener) : m_pListener(pListener) {}
    // Tells the listener that the transfer has ended, if it began.
    ~CImageTransferRecord();
    CImageTransferRecord(const CImageTransferRecord&) = delete;
    CImageTransferRecord& operator=(const CImageTransferRecord&) = delete;

    // The block cycles begin on the image file strFile, just emptied (for
    // nDownload 1) or holding the blocks of nDownload - 1 downloads before;
    // the map records callsign (none when empty).
    void Begin(const CString& strFile, int nImage, const QString& callsign, int nDownload = 1);
    // A block was read whole: stored (pData, 256 bytes) or failed its check.
    void Checked(bool bStored, const BYTE* pData);
    // A good block the file already held.
    void Held();
    // The block the PHT is taken to send in this cycle.
    int Block() const { return m_tracker.Sending(); }
    // No whole block came in time; bQuiet when nothing at all was queued.
    void TimedOut(bool bQuiet);
    // The cycles end before their count: the map says after which cycle and
    // block, and why (strWhy).
    void EndedEarly(const char* strWhy);
    // Blocks the PHT has gone past, stored or not.
    int BlocksPassed() const { return nobrel::image::kImageBlocks - m_tracker.BlocksToCome(); }
    int BlocksToCome() const { return m_tracker.BlocksToCome(); }

private:
    void Record(nobrel::image::CycleOutcome outcome, const BYTE* pData, bool bQuiet = false);

    nobrel::image::TransferListener* m_pListener;
    nobrel::image::BlockTracker m_tracker;
    nobrel::image::BlockMapWriter m_map;
    bool m_bBegun = false;
    int m_nCycles = 0;
    int m_nDownload = 0; // from 0, as the map's entries count them
};
