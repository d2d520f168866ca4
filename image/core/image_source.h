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
    int nDownloads = 0;   // mapped: the downloads that delivered them
    DownloadInfo info;    // mapped: of the first download
    QString note;         // a map ignored, a file that could not be read

    int Missing() const { return nTotal - nStored; }
    // "1449 of 1452 blocks; 3 missing" when mapped, "1452 of 1452 blocks,
    // from 2 downloads" when more than one delivered them, else what the file holds.
    QString BlocksText() const;
};

// "1449 of 1452 blocks; 3 missing", "1452 of 1452 blocks, from 2 downloads",
// "1450 of 1452 blocks, from 2 downloads; 2 missing".
QString MappedBlocksText(int nStored, int nTotal, int nDownloads);

// The raw file's blocks put in place by the map; a map that does not fit the
// file is ignored and the note says why. Without a map blocks stay in order.
// A file at most one block longer than its map accounts for was cut by the
// end of a download between the block and its line: the map is kept, the
// rest left out.
ImageSource PlaceBlocks(const QByteArray& file, const std::optional<BlockMap>& map, const QString& mapNote = {});

// Reads FILE and FILE.blocks beside it, when there is one. A file that cannot
// be read gives an empty source whose note says why.
ImageSource LoadImageSource(const QString& path);

// What an image file holds for a download that is to add to it.
struct HeldDownload {
    enum Kind { None, Same, Other } kind = None; // no file; this image's download; anything else
    QString why;                                 // Other: why it is none of this image's downloads
    std::vector<bool> present;                   // Same: the blocks held
    qint64 nFileBytes = 0;                       // Same: what the map accounts for
    int nDownloads = 0;                          // Same: the downloads in the map
    int nStored = 0;                             // Same: blocks held
    int nDelivering = 0;                         // Same: downloads that delivered them
};

// The file at path against image nImage: Same when its block map names the
// image and fits the file, so that a new download adds the blocks it lacks.
HeldDownload ExamineHeldDownload(const QString& path, int nImage);

} // namespace nobrel::image
