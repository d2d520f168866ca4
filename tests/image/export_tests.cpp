// PNG export: the file's own values as pixels, what is known of the download as text chunks.
#include "png_export.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::image;

namespace {

ImageSource Mapped(const QByteArray& placed, std::vector<bool> present)
{
    ImageSource source;
    source.bytes = placed;
    source.present = std::move(present);
    source.bLoaded = source.bMapped = true;
    source.nTotal = static_cast<int>(source.present.size());
    source.nStored = static_cast<int>(std::count(source.present.begin(), source.present.end(), true));
    source.info.image = 7;
    source.info.utc = QDateTime(QDate(2026, 12, 22), QTime(3, 14, 5), Qt::UTC);
    source.info.callsign = QStringLiteral("DL1ABC");
    return source;
}

} // namespace

TEST(PngExport, GreyPixelsAreTheRawBytesWithTheDownloadInText)
{
    QByteArray placed;
    for (int i = 0; i < 4 * kBlockBytes; ++i)
        placed.append(static_cast<char>(i * 31 % 256));
    placed.replace(2 * kBlockBytes, kBlockBytes, QByteArray(kBlockBytes, '\0')); // a lost block
    const ImageSource source = Mapped(placed, {true, true, false, true});
    const Picture picture = DecodePicture(source, {64, PixelFormat::Grey8, ByteOrder::Little, 0});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    QString error;
    ASSERT_TRUE(ExportPng(picture, source, path, &error)) << error.toStdString();

    QImageReader reader(path);
    EXPECT_EQ(reader.text(kPngImageNumber), QStringLiteral("7"));
    EXPECT_EQ(reader.text(kPngDownloadTime), QStringLiteral("2026-12-22T03:14:05Z"));
    EXPECT_EQ(reader.text(kPngCallsign), QStringLiteral("DL1ABC"));
    EXPECT_EQ(reader.text(kPngBlocks), QStringLiteral("3 of 4 blocks; 1 missing"));
    const QImage image = reader.read();
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(image.size(), QSize(64, 16));
    QByteArray pixels;
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    EXPECT_EQ(pixels, placed);
}

TEST(PngExport, SixteenBitsStaySixteenAndUnknownsAreLeftOut)
{
    ImageSource source;
    source.bytes = QByteArray("\x01\x02\x03\x04\xff\xfe", 6);
    source.bLoaded = true;
    const Picture picture = DecodePicture(source, {3, PixelFormat::Grey16, ByteOrder::Big, 0});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(ExportPng(picture, source, path, nullptr));
    QImageReader reader(path);
    EXPECT_TRUE(reader.text(kPngImageNumber).isEmpty());
    EXPECT_TRUE(reader.text(kPngCallsign).isEmpty());
    EXPECT_TRUE(reader.text(kPngBlocks).isEmpty());
    const QImage image = reader.read();
    ASSERT_EQ(image.format(), QImage::Format_Grayscale16);
    EXPECT_EQ(reinterpret_cast<const quint16*>(image.constScanLine(0))[2], 0xfffe);
}

TEST(PngExport, AFailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    QString error;
    EXPECT_FALSE(ExportPng(Picture(), ImageSource(), path, &error)); // nothing to export
    EXPECT_FALSE(error.isEmpty());
    ImageSource source;
    source.bytes = QByteArray(16, 'x');
    const Picture picture = DecodePicture(source, {4, PixelFormat::Grey8, ByteOrder::Little, 0});
    EXPECT_FALSE(ExportPng(picture, source, QStringLiteral("/proc/nobrel-none/out.png"), &error));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old file"));
}
