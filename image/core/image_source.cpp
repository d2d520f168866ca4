/*
 * Turns an image file and the map beside it into an ImageSource whose blocks stand at their
 * numbers, and judges whether a new download can add to a file. Both entry points read the map
 * first through ReadMap and then share PlaceBlocks, which takes the file's blocks in the order of
 * the map's Stored entries. Fits guards that step: without its size check the copying could run
 * past the end of the file. Failures travel as text, in note or why, not as exceptions.
 */
#include "image_source.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nobrel::image {

namespace {

// A whole file, or the reason it cannot be had.
std::optional<QByteArray> ReadWhole(const QString& path, qint64 nMax, QString* pError)
{
    const QFileInfo fileInfo(path);
    QFile file(path);
    // The tests run from cheap to costly, so the file is opened after its kind and size have
    // passed. pError is written without a check and must not be null.
    if (!fileInfo.exists())
        *pError = QStringLiteral("%1 does not exist").arg(path);
    else if (!fileInfo.isFile())
        *pError = QStringLiteral("%1 is no plain file").arg(path);
    else if (fileInfo.size() > nMax)
        *pError = QStringLiteral("%1 is larger than %2 MiB").arg(path).arg(nMax / (1024 * 1024));
    else if (!file.open(QIODevice::ReadOnly))
        *pError = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
    else // the file as large as it was when looked at: no buffer of nMax for a few blocks
        return file.read(std::min(nMax, fileInfo.size()));
    return std::nullopt;
}

// Nothing, with no error, when there is no map.
std::optional<BlockMap> ReadMap(const QString& mapPath, QString* pError)
{
    if (!QFileInfo::exists(mapPath))
        return std::nullopt;
    const std::optional<QByteArray> text = ReadWhole(mapPath, 1024 * 1024, pError);
    return text ? ParseBlockMap(*text, pError) : std::nullopt;
}

// Counts entries, not distinct blocks: a block stored twice takes up two places in the file and
// counts twice. Held, BadCheck and TimedOut cycles added no bytes and are left out.
int StoredCount(const BlockMap& map)
{
    int n = 0;
    for (const CycleEntry& e : map.cycles)
        n += e.outcome == CycleOutcome::Stored ? 1 : 0;
    return n;
}

int DeliveringDownloads(const BlockMap& map)
{
    // One flag for each download, so that several blocks from one download count once. With Stored
    // entries from downloads 0, 0 and 2 of three the result is 2.
    std::vector<bool> delivered(static_cast<std::size_t>(map.Downloads()), false);
    for (const CycleEntry& e : map.cycles)
        if (e.outcome == CycleOutcome::Stored)
            delivered[static_cast<std::size_t>(e.download)] = true;
    return static_cast<int>(std::count(delivered.begin(), delivered.end(), true));
}

// The file fits the map: the blocks it lists, and at most one block more.
bool Fits(const BlockMap& map, qint64 nFileBytes)
{
    // Three Stored entries list 768 bytes, so files of 768 to 1024 bytes fit. The product is taken
    // in 64 bits, as the file size is.
    const qint64 nListed = qint64{StoredCount(map)} * kBlockBytes;
    return nFileBytes >= nListed && nFileBytes <= nListed + kBlockBytes;
}

QString AddNote(const QString& note, const QString& more)
{
    return note.isEmpty() ? more : note + QLatin1Char(' ') + more;
}

} // namespace

FileKind SniffKind(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return FileKind::Png;
    if (head.startsWith("\xff\xd8\xff"))
        return FileKind::Jpeg;
    // The two letters alone could easily begin raw data, so a minimum length is asked for as well;
    // the PGM test below asks for white space after its two characters for the same reason.
    if (head.startsWith("BM") && head.size() >= 26)
        return FileKind::Bmp;
    // The cast matters: isspace is undefined for negative values other than EOF, which a plain
    // char of 0x80 or more can be.
    if ((head.startsWith("P5") || head.startsWith("P2")) && head.size() > 2 && std::isspace(uchar(head[2])))
        return FileKind::Pgm;
    return FileKind::Raw;
}

QString KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Raw:
        return QStringLiteral("raw");
    case FileKind::Png:
        return QStringLiteral("PNG");
    case FileKind::Jpeg:
        return QStringLiteral("JPEG");
    case FileKind::Bmp:
        return QStringLiteral("BMP");
    case FileKind::Pgm:
        return QStringLiteral("PGM");
    }
    return {};
}

QString MappedBlocksText(int nStored, int nTotal, int nDownloads)
{
    const QString missing = QStringLiteral("; %1 missing").arg(nTotal - nStored);
    // With fewer than two downloads the missing count is given even when it is 0; with more it is
    // left off once the image is complete.
    if (nDownloads < 2)
        return QStringLiteral("%1 of %2 blocks").arg(nStored).arg(nTotal) + missing;
    return QStringLiteral("%1 of %2 blocks, from %3 downloads").arg(nStored).arg(nTotal).arg(nDownloads) +
           (nStored < nTotal ? missing : QString());
}

QString ImageSource::BlocksText() const
{
    if (bMapped)
        return MappedBlocksText(nStored, nTotal, nDownloads);
    // An empty raw file gets no text, and neither does a picture in a known format that was not
    // placed by a map.
    if (kind != FileKind::Raw || bytes.isEmpty())
        return {};
    return QStringLiteral("%1 blocks in order (no block map)").arg(nStored);
}

ImageSource PlaceBlocks(const QByteArray& file, const std::optional<BlockMap>& map, const QString& mapNote)
{
    ImageSource source;
    source.note = mapNote;
    // Rounds up, so a partial last block counts: 600 bytes give (600 + 255) / 256 = 3 blocks.
    const int nFileBlocks = static_cast<int>((file.size() + kBlockBytes - 1) / kBlockBytes);
    if (map && Fits(*map, file.size())) {
        const int nListed = StoredCount(*map);
        source.bMapped = true;
        source.info = map->info;
        // Full image size from the start, zero-filled, so a block that never came leaves zeros and
        // the blocks after it keep their offsets.
        source.bytes = QByteArray(qint64{kImageBlocks} * kBlockBytes, '\0');
        source.present.assign(kImageBlocks, false);
        int nNext = 0;
        for (const CycleEntry& e : map->cycles) {
            if (e.outcome != CycleOutcome::Stored)
                continue;
            // nNext counts through the file while e.block gives the place in the image. If the
            // Stored entries name blocks 0, 1 and 3, the file's third block (offset 512) goes to
            // offset 768. Block numbers must lie below kImageBlocks, as they index both bytes and
            // present. For a block listed twice the later copy wins.
            std::memcpy(source.bytes.data() + qint64{e.block} * kBlockBytes,
                        file.constData() + qint64{nNext++} * kBlockBytes, kBlockBytes);
            source.present[static_cast<std::size_t>(e.block)] = true;
        }
        // Taken from present, not from nListed, so that a block listed twice counts once.
        source.nStored = static_cast<int>(std::count(source.present.begin(), source.present.end(), true));
        source.nTotal = kImageBlocks;
        source.nDownloads = DeliveringDownloads(*map);
        if (const qint64 nLeft = file.size() - qint64{nListed} * kBlockBytes; nLeft > 0)
            source.note = AddNote(source.note, QStringLiteral("The last %1 bytes of the file are not in its block map "
                                                              "(a download cut short) and are left out.")
                                                   .arg(nLeft));
        if (map->bLastLineCut)
            source.note =
                AddNote(source.note, QStringLiteral("The block map's last line was cut short and is left out."));
        return source;
    }
    // Reached with a map only when Fits refused it. The bytes then stay as they are, present stays
    // empty and bMapped false, and this note takes the place of mapNote.
    if (map)
        source.note = QStringLiteral("Block map ignored: it lists %1 stored blocks, the file holds %2 bytes.")
                          .arg(StoredCount(*map))
                          .arg(file.size());
    source.bytes = file;
    source.nStored = nFileBlocks;
    source.nTotal = nFileBlocks;
    return source;
}

ImageSource LoadImageSource(const QString& path)
{
    QString error;
    const std::optional<QByteArray> file = ReadWhole(path, kMaxFileBytes, &error);
    if (!file) {
        ImageSource source;
        source.note = error + QLatin1Char('.');
        return source;
    }
    // A download of a picture in a known format is placed all the same, so
    // that what follows a lost block keeps its place in the file.
    QString mapError;
    const std::optional<BlockMap> map = ReadMap(MapPathFor(path), &mapError);
    ImageSource source = PlaceBlocks(
        *file, map, mapError.isEmpty() ? QString() : QStringLiteral("Block map ignored: %1.").arg(mapError));
    // Sniffed from the file itself, because source.bytes begins with zeros when block 0 is
    // missing. 64 bytes are enough: the longest test needs 26.
    source.kind = SniffKind(file->left(64));
    source.bLoaded = true;
    return source;
}

HeldDownload ExamineHeldDownload(const QString& path, int nImage)
{
    HeldDownload held;
    // exists() follows links and is false for a link whose target is gone. The second test keeps
    // such a link from passing as a free name; it ends as "no plain file" below.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return held;
    held.kind = HeldDownload::Other;
    QString mapError;
    const std::optional<BlockMap> map = ReadMap(MapPathFor(path), &mapError);
    const QFileInfo fileInfo(path);
    // The order matters: both cases without a map come before the branches that dereference it. An
    // empty why after the chain means that every test passed. A map that names no image compares
    // unequal to any nImage.
    if (!fileInfo.isFile())
        held.why = QStringLiteral("it is no plain file");
    else if (!map && mapError.isEmpty())
        held.why = QStringLiteral("it has no block map");
    else if (!map)
        held.why = QStringLiteral("its block map cannot be used: %1").arg(mapError);
    else if (map->info.image != nImage)
        held.why = map->info.image ? QStringLiteral("its block map names image %1").arg(*map->info.image)
                                   : QStringLiteral("its block map names no image");
    else if (!Fits(*map, fileInfo.size()))
        held.why = QStringLiteral("it does not fit its block map");
    if (!held.why.isEmpty())
        return held;
    QString error;
    const std::optional<QByteArray> file = ReadWhole(path, kMaxFileBytes, &error);
    if (!file) {
        held.why = error;
        return held;
    }
    const ImageSource source = PlaceBlocks(*file, map);
    held.kind = HeldDownload::Same;
    held.present = source.present;
    // Leaves out bytes past the listed blocks: a file of 800 bytes with three Stored entries gives
    // 768.
    held.nFileBytes = qint64{StoredCount(*map)} * kBlockBytes;
    held.nDownloads = map->Downloads();
    held.nStored = source.nStored;
    held.nDelivering = source.nDownloads;
    return held;
}

} // namespace nobrel::image
