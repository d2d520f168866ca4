/*
 * Keeps an image up to date in memory while its blocks arrive. Begin sets up the source, from the
 * file when its map names the same image and empty otherwise; Cycle then updates it until End, and
 * StatusText reads the counts.
 */
#include "live_transfer.h"

#include <cmath>
#include <cstring>

namespace nobrel::image {

void LiveTransfer::Begin(const QString& path, const DownloadInfo& info)
{
    m_bActive = true;
    m_path = path;
    m_nFailed = 0;
    m_nToCome = kImageBlocks;
    m_bDelivered = false;
    // A download that adds to the image's earlier ones starts from their blocks.
    m_source = LoadImageSource(path);
    // Either way bytes and present now have the full image size, which Cycle needs to write a
    // block at its place.
    if (!m_source.bMapped || m_source.info.image != info.image) {
        m_source = ImageSource();
        m_source.bLoaded = true;
        m_source.bMapped = true;
        m_source.info = info;
        m_source.nTotal = kImageBlocks;
        m_source.bytes = QByteArray(qint64{kImageBlocks} * kBlockBytes, '\0');
        m_source.present.assign(kImageBlocks, false);
    }
    m_source.note.clear();
    m_source.nPendingFrom = 0;
}

void LiveTransfer::Cycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome)
{
    if (!m_bActive)
        return;
    m_nToCome = nBlocksToCome;
    // With 640 blocks to come, those from 812 on are pending, not missing.
    m_source.nPendingFrom = kImageBlocks - nBlocksToCome;
    if (entry.outcome == CycleOutcome::BadCheck || entry.outcome == CycleOutcome::TimedOut)
        ++m_nFailed;
    if (entry.outcome != CycleOutcome::Stored)
        return;
    if (entry.block < 0 || entry.block >= kImageBlocks || data.size() != kBlockBytes)
        return;
    const auto nBlock = static_cast<std::size_t>(entry.block);
    std::memcpy(m_source.bytes.data() + qint64{entry.block} * kBlockBytes, data.data(), kBlockBytes);
    // Must look at present before the next line sets it, so that a block received again is not
    // counted twice.
    m_source.nStored += m_source.present[nBlock] ? 0 : 1;
    m_source.present[nBlock] = true;
    // Raises the count once for each download, at its first stored block.
    if (!m_bDelivered)
        ++m_source.nDownloads;
    m_bDelivered = true;
}

QString LiveTransfer::StatusText() const
{
    // Rounded up: 1452 blocks take about 64.8 seconds, shown as 1:05.
    const int nSeconds = static_cast<int>(std::ceil(m_nToCome * kSecondsPerBlock));
    const QString number = m_source.info.image ? QStringLiteral(" %1").arg(*m_source.info.image) : QString();
    return QStringLiteral("Receiving image%1: %2 of %3 blocks stored, %4 failed cycles, about %5:%6 left at 57600 baud")
        .arg(number)
        .arg(m_source.nStored)
        .arg(kImageBlocks)
        .arg(m_nFailed)
        .arg(nSeconds / 60)
        .arg(nSeconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace nobrel::image
