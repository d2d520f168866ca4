// An image file's bytes as the viewer works on them: a raw download with its
// stored blocks put in place by the block map, or a file in a known format.
#pragma once

#include "block_map.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace nobrel::image {

// Files larger than this are not read: no download comes near it.
inline constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

enum class FileKind { Raw, Png, Jpeg, Bmp, Pgm };

// By the file's first bytes; Raw when no known signature begins it.
FileKind SniffKind(const QByteArray& head);
QString KindName(FileKind kind);

struct ImageSource {
    FileKind kind = FileKind::Raw;
    QByteArray bytes; // raw: every stored block in its place, zeros for the others
    // Raw only: whether each block of kBlockBytes holds data; empty when all do.
    std::vector<bool> present;
    // While a transfer runs: the blocks from here on have not come yet, which is no gap.
    int nPendingFrom = kImageBlocks;
    bool bLoaded = false; // read from its file (or arriving)
    bool bMapped = false; // placed by a block map
    int nStored = 0;      // blocks of data
    int nTotal = 0;       // blocks the image has (kImageBlocks when mapped)
    DownloadInfo info;
    QString note; // a map ignored, a file that could not be read

    int Missing() const { return nTotal - nStored; }
    // "1449 of 1452 blocks; 3 missing" when mapped, else what the file holds.
    QString BlocksText() const;
};

// The raw file's blocks put in place by the map; a map that does not fit the
// file is ignored and the note says why. Without a map blocks stay in order.
ImageSource PlaceBlocks(const QByteArray& file, const std::optional<BlockMap>& map, const QString& mapNote = {});

// Reads FILE and FILE.blocks beside it, when there is one. A file that cannot
// be read gives an empty source whose note says why.
ImageSource LoadImageSource(const QString& path);

} // namespace nobrel::image
