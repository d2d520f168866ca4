#include "image_source.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cstring>

namespace nobrel::image {

namespace {

// A whole file, or the reason it cannot be had.
std::optional<QByteArray> ReadWhole(const QString& path, qint64 nMax, QString* pError)
{
    const QFileInfo fileInfo(path);
    QFile file(path);
    if (!fileInfo.exists())
        *pError = QStringLiteral("%1 does not exist").arg(path);
    else if (!fileInfo.isFile())
        *pError = QStringLiteral("%1 is no plain file").arg(path);
    else if (fileInfo.size() > nMax)
        *pError = QStringLiteral("%1 is larger than %2 MiB").arg(path).arg(nMax / (1024 * 1024));
    else if (!file.open(QIODevice::ReadOnly))
        *pError = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
    else
        return file.read(nMax + 1).left(nMax);
    return std::nullopt;
}

std::optional<BlockMap> ReadMap(const QString& mapPath, QString* pNote)
{
    if (!QFileInfo::exists(mapPath))
        return std::nullopt;
    QString error;
    const std::optional<QByteArray> text = ReadWhole(mapPath, 1024 * 1024, &error);
    std::optional<BlockMap> map = text ? ParseBlockMap(*text, &error) : std::nullopt;
    if (!map)
        *pNote = QStringLiteral("Block map ignored: %1.").arg(error);
    return map;
}

int StoredCount(const BlockMap& map)
{
    int n = 0;
    for (const CycleEntry& e : map.cycles)
        n += e.outcome == CycleOutcome::Stored ? 1 : 0;
    return n;
}

} // namespace

FileKind SniffKind(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return FileKind::Png;
    if (head.startsWith("\xff\xd8\xff"))
        return FileKind::Jpeg;
    if (head.startsWith("BM") && head.size() >= 26)
        return FileKind::Bmp;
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

QString ImageSource::BlocksText() const
{
    if (bMapped)
        return QStringLiteral("%1 of %2 blocks; %3 missing").arg(nStored).arg(nTotal).arg(Missing());
    if (kind != FileKind::Raw || bytes.isEmpty())
        return {};
    return QStringLiteral("%1 blocks in order (no block map)").arg(nStored);
}

ImageSource PlaceBlocks(const QByteArray& file, const std::optional<BlockMap>& map, const QString& mapNote)
{
    ImageSource source;
    source.note = mapNote;
    const int nFileBlocks = static_cast<int>((file.size() + kBlockBytes - 1) / kBlockBytes);
    if (map) {
        const int nListed = StoredCount(*map);
        if (qint64{nListed} * kBlockBytes == file.size()) {
            source.bMapped = true;
            source.info = map->info;
            source.bytes = QByteArray(qint64{kImageBlocks} * kBlockBytes, '\0');
            source.present.assign(kImageBlocks, false);
            int nNext = 0;
            for (const CycleEntry& e : map->cycles) {
                if (e.outcome != CycleOutcome::Stored)
                    continue;
                std::memcpy(source.bytes.data() + qint64{e.block} * kBlockBytes,
                            file.constData() + qint64{nNext++} * kBlockBytes, kBlockBytes);
                source.present[static_cast<std::size_t>(e.block)] = true;
            }
            source.nStored = nListed;
            source.nTotal = kImageBlocks;
            return source;
        }
        source.note = QStringLiteral("Block map ignored: it lists %1 stored blocks, the file holds %2 bytes.")
                          .arg(nListed)
                          .arg(file.size());
    }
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
    QString mapNote;
    const std::optional<BlockMap> map = ReadMap(MapPathFor(path), &mapNote);
    ImageSource source = PlaceBlocks(*file, map, mapNote);
    source.kind = SniffKind(file->left(64));
    source.bLoaded = true;
    return source;
}

} // namespace nobrel::image
