// An image as it arrives: the transfer tells its listener of every block
// cycle, and the live image puts each stored block in its place at once.
#pragma once

#include "image_source.h"

#include <QByteArrayView>

namespace nobrel::image {

// One 257-byte block at 57600 baud, ten bits a byte.
inline constexpr double kSecondsPerBlock = (kBlockBytes + 1) * 10.0 / 57600.0;

class TransferListener {
public:
    virtual ~TransferListener() = default;
    // The block cycles begin; the image file and its map were just emptied,
    // or hold the image's earlier downloads, which this one adds to.
    virtual void TransferStarted(const QString& path, const DownloadInfo& info) = 0;
    // One cycle has ended; data holds the block when it was stored, else nothing.
    virtual void TransferCycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome) = 0;
    virtual void TransferEnded() = 0;
};

class LiveTransfer {
public:
    void Begin(const QString& path, const DownloadInfo& info);
    void Cycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome);
    void End() { m_bActive = false; }

    bool Active() const { return m_bActive; }
    const QString& Path() const { return m_path; }
    const ImageSource& Source() const { return m_source; }
    int FailedCycles() const { return m_nFailed; }
    // "Receiving image 2: 812 of 1452 blocks stored, 3 failed cycles, about 0:29 left at 57600 baud"
    QString StatusText() const;

private:
    bool m_bActive = false;
    QString m_path;
    ImageSource m_source;
    int m_nFailed = 0;
    int m_nToCome = kImageBlocks;
    bool m_bDelivered = false; // this download has stored a block
};

} // namespace nobrel::image
