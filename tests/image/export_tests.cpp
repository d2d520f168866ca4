// PNG export: the file's own values as pixels, what is known of the download as text chunks.
#include "png_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace nobrel::image;

namespace {

// The counts are taken from the flags so that they agree: {true, true, false, true} gives nTotal 4
// and nStored 3. The bytes are not matched to the flags, so a caller must blank a missing block
// itself.
ImageSource Mapped(const QByteArray& placed, std::vector<bool> present)
{
    ImageSource source;
    source.bytes = placed;
    source.present = std::move(present);
    source.bLoaded = source.bMapped = true;
    // Counted from source.present, as the parameter has been moved from by now.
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
    // 31 is odd, so the steps pass through all 256 byte values before repeating, and a grey level
    // that was scaled or clipped would show.
    for (int i = 0; i < 4 * kBlockBytes; ++i)
        placed.append(static_cast<char>(i * 31 % 256));
    // Block 2 is blanked to match the false at index 2 below.
    placed.replace(2 * kBlockBytes, kBlockBytes, QByteArray(kBlockBytes, '\0')); // a lost block
    const ImageSource source = Mapped(placed, {true, true, false, true});
    // Four blocks of 256 bytes at 64 pixels a row make the 16 rows asserted below.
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
    // Row by row, because QImage may pad a scan line; one byte per pixel makes width() the count
    // of real bytes.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    EXPECT_EQ(pixels, placed);
}

TEST(PngExport, SixteenBitsStaySixteenAndUnknownsAreLeftOut)
{
    ImageSource source;
    // Three big-endian samples, 0x0102, 0x0304 and 0xfffe, which at width 3 make one row. No info
    // or block flags are set, so those text chunks have nothing to say.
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
    // QImage keeps 16-bit samples in the host's byte order, so the file's ff fe must read as
    // 0xfffe. Going through 8 bits would lose the low byte.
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
    // The target already exists here, so the refusal must come before anything opens it for
    // writing.
    EXPECT_FALSE(ExportPng(Picture(), ImageSource(), path, &error)); // nothing to export
    EXPECT_FALSE(error.isEmpty());
    ImageSource source;
    source.bytes = QByteArray(16, 'x');
    const Picture picture = DecodePicture(source, {4, PixelFormat::Grey8, ByteOrder::Little, 0});
    // /proc lets nobody create a directory or file of this name, so this write fails even for
    // root.
    EXPECT_FALSE(ExportPng(picture, source, QStringLiteral("/proc/nobrel-none/out.png"), &error));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old file"));
}

namespace {

// A file that can't be opened reads as empty, the same as an empty one, so callers that care must
// check for it first.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns without a value, so this has to be void; a failure ends the helper but not
// the test that called it.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// An export goes to a new file or over a PNG, never over the image itself,
// its block map, a file the station keeps, a link, a device or a FIFO.
TEST(PngExport, WritesOnlyANewFileOrOverAPng)
{
    QTemporaryDir dir;
    auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    ImageSource source;
    source.bytes = QByteArray(64, '\x40');
    const Picture picture = DecodePicture(source, {8, PixelFormat::Grey8, ByteOrder::Little, 0});
    ASSERT_TRUE(ExportPng(picture, source, at("old.png"), nullptr));
    // The reference for the written cases below, which relies on the same picture and source
    // giving the same bytes at each export.
    const QByteArray png = ReadAll(at("old.png"));
    WriteAll(at("g2.raw"), source.bytes);
    WriteAll(at("g2.raw.blocks"), "NOBREL-BLOCKS 1\n");
    WriteAll(at("live.tlm"), "12:00:00,1,2\n");
    WriteAll(at("notes.txt"), "not a picture\n");
    // A good PNG by content, so only the guard's input can be the reason to refuse it.
    WriteAll(at("self.png"), png);
    // The target is relative to the link's own folder. It leads to a real PNG, so the refusal must
    // be for the link and not for what it holds.
    ASSERT_EQ(::symlink("old.png", at("link.png").toLocal8Bit().constData()), 0);
    // Following this link would create none.png, whose absence is checked at the end.
    ASSERT_EQ(::symlink("none.png", at("dangling.png").toLocal8Bit().constData()), 0);
    // Opening a FIFO with no peer blocks, so an export that did so before looking at the file's
    // kind would hang here.
    ASSERT_EQ(::mkfifo(at("fifo.png").toLocal8Bit().constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    struct stat log {};
    ASSERT_EQ(::stat(at("live.tlm").toLocal8Bit().constData(), &log), 0);
    ExportGuard guard;
    // Only the image is named; the refusal of g2.raw.blocks has to be worked out from this path.
    guard.input = at("g2.raw");
    // Matched by device and inode, so the file is known whatever path leads to it. The returned
    // words end the error, "it is the telemetry log"; an empty string means the file is not kept.
    guard.kept = [&](dev_t device, ino_t inode) {
        return device == log.st_dev && inode == log.st_ino ? QStringLiteral("the telemetry log") : QString();
    };
    const struct {
        QString path;
        const char* says; // nullptr: written
    } cases[] = {
        {at("new.png"), nullptr},
        {at("old.png"), nullptr},
        {at("g2.raw"), "it is the image being exported"},
        {at("g2.raw.blocks"), "it is the image's block map"},
        {at("live.tlm"), "it is the telemetry log"},
        {at("notes.txt"), "it holds no PNG"},
        {at("link.png"), "it is a symbolic link"},
        {at("dangling.png"), "it is a symbolic link"},
        {at("fifo.png"), "it is no regular file"},
        {at("folder.png"), "it is no regular file"},
        {QStringLiteral("/dev/null"), "it is no regular file"},
    };
    for (const auto& c : cases) {
        // isFile() keeps ReadAll away from the FIFO, where it would block. It follows links, so
        // for link.png the bytes compared are those of old.png.
        const QByteArray before = QFileInfo(c.path).isFile() ? ReadAll(c.path) : QByteArray();
        QString error;
        const bool bWritten = ExportPng(picture, source, c.path, &error, guard);
        EXPECT_EQ(bWritten, c.says == nullptr) << c.path.toStdString() << ": " << error.toStdString();
        if (c.says) {
            // Just the start is compared, so the error may go on after these words.
            EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.says))) << error.toStdString();
            EXPECT_EQ(QFileInfo(c.path).isFile() ? ReadAll(c.path) : QByteArray(), before) << c.path.toStdString();
        } else {
            EXPECT_EQ(ReadAll(c.path), png) << c.path.toStdString();
        }
    }
    // The image exported from a PNG is that PNG itself: it stays.
    ExportGuard self;
    self.input = at("self.png");
    QString error;
    EXPECT_FALSE(ExportPng(picture, source, at("self.png"), &error, self));
    EXPECT_EQ(error, QStringLiteral("it is the image being exported"));
    // A rename over the link would have left a regular file here, even with old.png untouched.
    EXPECT_TRUE(QFileInfo(at("link.png")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(at("none.png")));
    EXPECT_FALSE(QFileInfo(at("fifo.png")).isFile());
    // Nothing of the writing is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(".tmp").size(), 0);
}

// The second export must carry over the mode set between the two. chmod sets 0640 exactly,
// whatever the umask made of the first file.
TEST(PngExport, AReplacedPngKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.png"));
    ImageSource source;
    source.bytes = QByteArray(16, 'x');
    const Picture picture = DecodePicture(source, {4, PixelFormat::Grey8, ByteOrder::Little, 0});
    ASSERT_TRUE(ExportPng(picture, source, path, nullptr));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0640), 0);
    ASSERT_TRUE(ExportPng(picture, source, path, nullptr));
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    // The mask drops the file type bits: 0100640 becomes 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
