/*
 * Writes each block cycle of a transfer to the block map and passes it to the listener, if there
 * is one. Checked, Held and TimedOut differ only in the outcome they name and go through Record,
 * where the tracker makes the entry. Begin must come first, as it starts or continues the map and
 * tells the listener; the destructor then sends the matching end.
 */
#include "image_transfer_record.h"

#include "live_transfer.h"

using nobrel::image::CycleOutcome;

CImageTransferRecord::~CImageTransferRecord()
{
    if (m_bBegun && m_pListener)
        m_pListener->TransferEnded();
}

void CImageTransferRecord::Begin(const CString& strFile, int nImage, const QString& callsign, int nDownload)
{
    nobrel::image::DownloadInfo info;
    // Keeps the low byte, the same one the fetch sends: 300 becomes 44.
    info.image = nImage & 0xFF;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    info.utc = now.addMSecs(-now.time().msec()); // whole seconds, as the map keeps them
    info.callsign = callsign;
    const QString path = QString::fromStdString(strFile.str());
    // Entries count downloads from 0, while nDownload counts from 1.
    m_nDownload = nDownload - 1;
    if (nDownload > 1)
        m_map.Continue(nobrel::image::MapPathFor(path), nDownload, info);
    else
        m_map.Start(nobrel::image::MapPathFor(path), info);
    m_bBegun = true;
    if (m_pListener)
        m_pListener->TransferStarted(path, info);
}

void CImageTransferRecord::Checked(bool bStored, const BYTE* pData)
{
    Record(bStored ? CycleOutcome::Stored : CycleOutcome::BadCheck, bStored ? pData : nullptr);
}

void CImageTransferRecord::Held()
{
    Record(CycleOutcome::Held, nullptr);
}

void CImageTransferRecord::TimedOut(bool bQuiet)
{
    Record(CycleOutcome::TimedOut, nullptr, bQuiet);
}

void CImageTransferRecord::EndedEarly(const char* strWhy)
{
    m_map.AppendNote(QStringLiteral("ended after %1 cycles at block %2: %3")
                         .arg(m_nCycles)
                         .arg(m_tracker.Block())
                         .arg(QString::fromUtf8(strWhy))
                         .toUtf8());
}

void CImageTransferRecord::Record(CycleOutcome outcome, const BYTE* pData, bool bQuiet)
{
    nobrel::image::CycleEntry entry = m_tracker.Record(outcome, bQuiet);
    entry.download = m_nDownload;
    ++m_nCycles;
    m_map.Append(entry);
    if (!m_pListener)
        return;
    // The view borrows the fetch's buffer, which its next Send or Read overwrites, so a listener
    // must copy what it wants to keep.
    const QByteArrayView data = pData ? QByteArrayView(pData, nobrel::image::kBlockBytes) : QByteArrayView();
    m_pListener->TransferCycle(entry, data, m_tracker.BlocksToCome());
}
