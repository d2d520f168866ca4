// A raw download written as PNG without QtGui: the same picture and text
// chunks as the viewer's export of it.
#include "png_export.h"
#include "raw_png.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::image;

namespace {

// Writes the same download once with WriteRawPng and once by way of DecodePicture and ExportPng,
// then reads both files back and expects equal pixels and texts. ReadPng gathers the texts as
// "key=value" lines, so that two files can be compared as lists. A second test covers the
// refusals, where an existing file must stay untouched and no new one may appear.
QImage ReadPng(const QString& path, QStringList* pTexts)
{
    QImageReader reader(path);
    for (const QString& key : reader.textKeys())
        pTexts->append(key + QLatin1Char('=') + reader.text(key));
    return reader.read();
}

} // namespace

TEST(RawPng, IsTheViewersExportOfTheSameDownload)
{
    struct Case {
        const char* name;
        RawGeometry geometry;
        qsizetype nBytes;
    };
    // The short cases hold 1024 bytes. At 100 a row that is 10 full rows and 24 bytes over; for
    // colour, the offset leaves 1017 bytes, 11 rows of 90 and 27 over. Both writers must fill such
    // a last row alike.
    const std::vector<Case> cases = {
        {"the settings' defaults", RawGeometry{}, qsizetype{kImageBlocks} * kBlockBytes},
        {"a partial last row", {100, PixelFormat::Grey8, ByteOrder::Little, 0}, 4 * kBlockBytes},
        {"16-bit little-endian", {64, PixelFormat::Grey16, ByteOrder::Little, 0}, 4 * kBlockBytes},
        {"16-bit big-endian", {64, PixelFormat::Grey16, ByteOrder::Big, 0}, 4 * kBlockBytes},
        {"colour after an offset", {30, PixelFormat::Rgb24, ByteOrder::Little, 7}, 4 * kBlockBytes},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int nBlocks = static_cast<int>(c.nBytes / kBlockBytes);
        ImageSource source;
        source.bytes.resize(c.nBytes);
        // The i / 256 term shifts the pattern by one from block to block, since i * 37 alone
        // repeats every 256 bytes. A block put in the wrong place would then show.
        for (qsizetype i = 0; i < c.nBytes; ++i)
            source.bytes[i] = static_cast<char>((i * 37 + i / 256) % 256);
        source.bytes.replace(2 * kBlockBytes, kBlockBytes, QByteArray(kBlockBytes, '\0')); // never stored
        source.present.assign(static_cast<std::size_t>(nBlocks), true);
        // The flags, the zeroed bytes and the counts below describe the same loss, block 2, and
        // have to be changed together.
        source.present[2] = false;
        source.bLoaded = source.bMapped = true;
        source.nTotal = nBlocks;
        source.nStored = nBlocks - 1;
        source.info.image = 2;
        source.info.utc = QDateTime(QDate(2027, 1, 2), QTime(12, 40, 0), Qt::UTC);
        source.info.callsign = QStringLiteral("DL0TST");

        const QString raw = dir.filePath(QStringLiteral("raw.png")), exported = dir.filePath(QStringLiteral("x.png"));
        // Removes the previous case's files, so an old picture cannot pass for the new one and
        // each write starts without a target.
        QFile::remove(raw);
        QFile::remove(exported);
        QString error;
        ASSERT_TRUE(WriteRawPng(source, c.geometry, raw, &error)) << error.toStdString();
        ASSERT_TRUE(ExportPng(DecodePicture(source, c.geometry), source, exported, &error)) << error.toStdString();
        QStringList rawTexts, exportedTexts;
        const QImage rawImage = ReadPng(raw, &rawTexts), exportedImage = ReadPng(exported, &exportedTexts);
        ASSERT_FALSE(rawImage.isNull());
        EXPECT_EQ(rawImage.format(), exportedImage.format());
        EXPECT_EQ(rawImage.size(), exportedImage.size());
        EXPECT_TRUE(rawImage == exportedImage);
        // Sorted because only the content of the texts has to agree, not the order of the chunks.
        rawTexts.sort();
        exportedTexts.sort();
        EXPECT_EQ(rawTexts, exportedTexts);
        // Comparing the two lists would not notice a text absent from both; this pins the count,
        // "3 of 4 blocks; 1 missing" for the short cases.
        EXPECT_TRUE(
            rawTexts.contains(QStringLiteral("Blocks=%1 of %2 blocks; 1 missing").arg(nBlocks - 1).arg(nBlocks)));
    }
    // The two files are raw.png and x.png of the last case. Hidden files are listed too, as a
    // temporary file may have a name with a leading dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
}

// What it writes over is a PNG only, replaced whole, as for an export.
TEST(RawPng, LeavesAFileThatIsNoPngAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("img.RAW.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    // Closing flushes the text to disk before WriteRawPng looks at the file.
    file.close();
    ImageSource source;
    // One block of data, so the refusal can only come from what the target holds, not from an
    // empty source.
    source.bytes = QByteArray(kBlockBytes, '\x40');
    QString error;
    EXPECT_FALSE(WriteRawPng(source, RawGeometry{}, path, &error));
    EXPECT_EQ(error, QStringLiteral("it holds no PNG; an export replaces only a PNG file"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("notes"));
    // The reverse case: the target is free but the source has no bytes, and the failure must not
    // leave an empty file.
    EXPECT_FALSE(WriteRawPng(ImageSource(), RawGeometry{}, dir.filePath(QStringLiteral("empty.png")), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("empty.png"))));
}
