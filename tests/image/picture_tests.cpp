// Raw geometry and the formats with a signature, on small generated files.
#include "decoders.h"
#include "hostile_images.h"
#include "picture.h"
#include "picture_render.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace nobrel::image;

namespace {

// Builds small files in memory, decodes them and compares pixels, gaps and notes with values
// worked out by hand. Raw bytes are wrapped in an ImageSource and read by a geometry; files with a
// signature are encoded by Qt or written out byte by byte, then often cut short. A decoded Picture
// has an image, the rectangles that lack data and a note for the user, and the tests check that
// these agree. A null image together with a note means that the file was refused.
ImageSource RawSource(QByteArray bytes)
{
    ImageSource source;
    source.bytes = std::move(bytes);
    source.bLoaded = true;
    return source;
}

// Takes ints so that values above 127, such as 0xE8, can be listed without a cast at each use.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// A picture whose every pixel differs from its neighbours'.
QImage Pattern(int width, int height, QImage::Format format)
{
    // Drawn in RGB first and converted at the end, so the grey formats get a pattern derived from
    // the same colours.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5) & 255, (x * y) & 255));
    return image.convertToFormat(format);
}

// A quality of -1 leaves the choice to the format's writer; only the JPEG test asks for a
// particular one.
QByteArray Encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// Reads one byte per pixel, so it is valid only for 8-bit grey images and for points inside them.
int Grey(const QImage& image, int x, int y)
{
    return image.constScanLine(y)[x];
}

// Counts the equal rows from the top, which is also the index of the first row that differs. Both
// images must have the same width and depth, as the byte count is taken from the first; for 64 RGB
// pixels it is 192, without row padding.
int RowsEqual(const QImage& a, const QImage& b)
{
    int y = 0;
    while (y < a.height() && y < b.height() &&
           std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width() * a.depth() / 8)) ==
               0)
        ++y;
    return y;
}

} // namespace

TEST(RawGeometry, EachPixelFormatAndByteOrder)
{
    // Two rows of two pixels, the last row cut short for the wider formats.
    const QByteArray bytes = Bytes({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        RawGeometry geometry;
        QSize size;
        std::vector<QString> texts; // of pixels (0,0), (1,0), (0,1)
        int nGapPixels;
    };
    // Seven bytes at two 16-bit pixels a row make two rows: three whole pixels and one odd byte,
    // which counts as a gap. Bytes 1 and 2 read as 0x0201 = 513 in little-endian order and 0x0102
    // = 258 in big-endian order. The RGB case is one pixel wide, so (1,0) lies outside and has no
    // text. An offset of 3 leaves exactly four bytes and so no gap.
    const Case cases[] = {
        {{2, PixelFormat::Grey8, ByteOrder::Little, 0}, {2, 4}, {"1", "2", "3"}, 1},
        {{2, PixelFormat::Grey16, ByteOrder::Little, 0}, {2, 2}, {"513", "1027", "1541"}, 1},
        {{2, PixelFormat::Grey16, ByteOrder::Big, 0}, {2, 2}, {"258", "772", "1286"}, 1},
        {{1, PixelFormat::Rgb24, ByteOrder::Little, 0}, {1, 3}, {"1,2,3", "", "4,5,6"}, 1},
        {{2, PixelFormat::Grey8, ByteOrder::Little, 3}, {2, 2}, {"4", "5", "6"}, 0},
    };
    for (const Case& c : cases) {
        const Picture picture = DecodeRaw(RawSource(bytes), c.geometry);
        const QString name = FormatName(c.geometry.format) + OrderName(c.geometry.order);
        ASSERT_EQ(picture.image.size(), c.size) << name.toStdString();
        const QPoint points[] = {{0, 0}, {1, 0}, {0, 1}};
        for (int i = 0; i < 3; ++i) {
            const QString text = PixelText(picture, points[i]);
            // Drops the "x 0, y 1: " in front of the value; a text without ": " yields an empty
            // string.
            EXPECT_EQ(text.section(QStringLiteral(": "), 1), c.texts[i]) << name.toStdString() << ' ' << i;
        }
        // Adds up areas, so the test does not depend on how the gap is divided into rectangles.
        int nGap = 0;
        for (const QRect& r : picture.gaps)
            nGap += r.width() * r.height();
        EXPECT_EQ(nGap, c.nGapPixels) << name.toStdString();
    }
}

TEST(RawGeometry, AnOffsetPastTheEndOrNoDataShowsNothing)
{
    const Picture past = DecodeRaw(RawSource(Bytes({1, 2})), {2, PixelFormat::Grey8, ByteOrder::Little, 5});
    EXPECT_TRUE(past.image.isNull());
    EXPECT_EQ(past.note, QStringLiteral("The offset lies past the end of the file."));
    const Picture empty = DecodeRaw(RawSource({}), RawGeometry());
    EXPECT_TRUE(empty.image.isNull());
    EXPECT_EQ(empty.note, QStringLiteral("The file holds no data."));
}

TEST(Signatures, AreRecognisedByTheFirstBytes)
{
    // The raw cases are near misses: P6 is a netpbm type not taken here, and two bytes of BM are
    // no bitmap header.
    const std::pair<QByteArray, FileKind> cases[] = {
        {Encoded(Pattern(4, 4, QImage::Format_RGB888), "png"), FileKind::Png},
        {Encoded(Pattern(4, 4, QImage::Format_RGB888), "jpeg"), FileKind::Jpeg},
        {Encoded(Pattern(4, 4, QImage::Format_RGB888), "bmp"), FileKind::Bmp},
        {QByteArray("P5\n4 4\n255\n") + QByteArray(16, 'x'), FileKind::Pgm},
        {QByteArray("P2 1 1 255 7\n"), FileKind::Pgm},
        {QByteArray("P6\n4 4\n255\n"), FileKind::Raw},
        {QByteArray("BM"), FileKind::Raw}, // too short to be one
        {QByteArray(256, '\0'), FileKind::Raw},
    };
    for (const auto& [bytes, kind] : cases)
        EXPECT_EQ(SniffKind(bytes), kind) << bytes.left(8).toHex().constData();
}

TEST(Signatures, ACutPngShowsTheRowsItHolds)
{
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGB888}) {
        const QImage source = Pattern(64, 48, format);
        const QByteArray png = Encoded(source, "png");
        const Picture whole = DecodePng(png);
        EXPECT_EQ(whole.image, source) << format;
        EXPECT_TRUE(whole.note.isEmpty());
        // Half the bytes of compressed data is not half the rows, so the number of good rows is
        // only bounded below, not fixed.
        const Picture cut = DecodePng(png.left(png.size() / 2));
        ASSERT_EQ(cut.image.size(), source.size()) << format;
        const int nRows = RowsEqual(cut.image, source);
        EXPECT_GT(nRows, 5) << format;
        EXPECT_LT(nRows, 48) << format;
        ASSERT_EQ(cut.gaps.size(), 1u);
        // The gap must begin at the very row where the pixels stop matching: with 20 good rows it
        // would be 28 rows high, from row 20 to the bottom.
        EXPECT_EQ(cut.gaps[0], QRect(0, nRows, 64, 48 - nRows));
        EXPECT_TRUE(cut.note.contains(QStringLiteral("cut short"))) << cut.note.toStdString();
    }
    // The signature alone, with no header behind it, gives no size and so no picture.
    EXPECT_TRUE(DecodePng(QByteArray("\x89PNG\r\n\x1a\n", 8)).image.isNull());
}

TEST(Signatures, ACutJpegShowsItsTopAndSaysSo)
{
    const QImage source = Pattern(64, 64, QImage::Format_Grayscale8);
    // Quality 100 keeps the coding loss small enough for the tolerance of 12 below.
    const QByteArray jpeg = Encoded(source, "jpeg", 100);
    const Picture cut = DecodeWithQt(jpeg.left(jpeg.size() / 2), FileKind::Jpeg);
    ASSERT_EQ(cut.image.size(), source.size());
    // Row 2 lies in the half that was kept, row 62 in the half cut off.
    EXPECT_NEAR(Grey(cut.image, 10, 2), Grey(source, 10, 2), 12);
    EXPECT_EQ(Grey(cut.image, 10, 62), 128); // the decoder's grey for what is missing
    EXPECT_TRUE(cut.note.contains(QStringLiteral("cut short")));
    EXPECT_TRUE(DecodeWithQt(jpeg + QByteArray(300, '\0'), FileKind::Jpeg).note.isEmpty()); // padded download
}

TEST(Signatures, ACutBmpMarksItsMissingTopRows)
{
    const QImage source = Pattern(16, 20, QImage::Format_RGB888);
    const QByteArray bmp = Encoded(source, "bmp");
    const int nStride = 16 * 3;
    // Takes away five rows and one byte more. The sixth row is then incomplete and counts as
    // missing as a whole, hence a gap of 6 rows. A row of 48 bytes is a multiple of four, so BMP
    // adds no padding that would upset the sum.
    const Picture cut = DecodeWithQt(bmp.left(bmp.size() - 5 * nStride - 1), FileKind::Bmp);
    ASSERT_EQ(cut.image.size(), source.size());
    // Stored bottom up: the last rows of the file are the top of the picture.
    EXPECT_EQ(cut.image.pixel(3, 19), source.pixel(3, 19));
    ASSERT_EQ(cut.gaps.size(), 1u);
    EXPECT_EQ(cut.gaps[0], QRect(0, 0, 16, 6));
}

TEST(Signatures, PgmBinaryAndPlainAsFarAsTheyGo)
{
    // Four of six bytes: the second row has its first pixel only. The note counts whole rows,
    // while PixelText still gives the 40 that did arrive.
    const Picture p5 = DecodePgm(QByteArray("P5\n# made by hand\n3 2\n255\n") + Bytes({10, 20, 30, 40}));
    ASSERT_EQ(p5.image.size(), QSize(3, 2));
    EXPECT_EQ(PixelText(p5, {0, 1}), QStringLiteral("x 0, y 1: 40"));
    EXPECT_EQ(PixelText(p5, {1, 1}), QStringLiteral("x 1, y 1: missing"));
    EXPECT_TRUE(p5.note.contains(QStringLiteral("1 of 2 rows")));

    // A maximum above 255 means two bytes a sample, high byte first: 0x03E8 is 1000.
    const Picture wide = DecodePgm(QByteArray("P5 2 1 1000 ") + Bytes({0x03, 0xE8, 0x00, 0x07}));
    EXPECT_EQ(PixelText(wide, {0, 0}), QStringLiteral("x 0, y 0: 1000"));
    EXPECT_EQ(wide.nMaxValue, 1000);
    EXPECT_TRUE(wide.gaps.empty());

    const Picture plain = DecodePgm("P2\n2 2\n15\n1 2\n3 1");
    EXPECT_EQ(PixelText(plain, {1, 1}), QStringLiteral("x 1, y 1: 1"));
    EXPECT_TRUE(plain.gaps.empty());
    EXPECT_EQ(Grey(DisplayImage(plain, false), 0, 1), 3 * 255 / 15); // scaled by the maximum

    // In turn: no size, no height, a width of zero, a side beyond the limit, and a maximum that
    // does not fit 16 bits.
    for (const char* broken : {"P5", "P5 3", "P5 0 2 255 ", "P5 99999 2 255 ", "P5 2 2 70000 "})
        EXPECT_TRUE(DecodePgm(broken).image.isNull()) << broken;
}

// Headers that ask for gigabytes are refused before anything is allocated,
// and so are large pictures that their file could not begin to fill.
TEST(Signatures, PicturesTooLargeForTheViewerAreRefusedWithAReason)
{
    using namespace hostile;
    // Three separate reasons are tried: too much memory once decoded, too little data for a large
    // picture, and a side over 32768. 4096 x 4096 RGBA takes 64 MiB, under the 256 MiB limit, so
    // only the lack of data can refuse it. The BMP's negative height means rows stored top down;
    // its size must be judged by the absolute value.
    const struct {
        const char* what;
        QByteArray file;
        FileKind kind;
        const char* says;
    } cases[] = {
        {"32768 x 32768 RGBA", PngWithTinyData({32768, 32768}), FileKind::Png,
         "32768 x 32768 pixels would take 4096 MiB"},
        {"interlaced 16-bit RGB", PngWithTinyData({30000, 30000, 16, 2, true}), FileKind::Png, "more than 256 MiB"},
        {"a decompression bomb", ZeroPng({16400, 16400, 8, 0}), FileKind::Png, "16400 x 16400 pixels"},
        {"64 MiB from a few bytes", PngWithTinyData({4096, 4096}), FileKind::Png, "can fill"},
        {"PGM 32768 x 32768 of 16 bits", Pgm(32768, 32768, 65535, 1000), FileKind::Pgm, "more than 256 MiB"},
        {"PGM 5000 x 5000 from 1 KB", Pgm(5000, 5000, 255, 1000), FileKind::Pgm, "can fill"},
        {"BMP 3000 x 3000 with no pixels", BmpHeader(3000, 3000), FileKind::Bmp, "can fill"},
        {"BMP top down, 11 million rows", BmpHeader(4, -11600000), FileKind::Bmp, "larger than 32768 pixels a side"},
    };
    for (const auto& c : cases) {
        ImageSource source = RawSource(c.file);
        // Only 64 bytes are offered, so the kind has to be settled by the header alone.
        source.kind = SniffKind(c.file.left(64));
        ASSERT_EQ(source.kind, c.kind) << c.what;
        const Picture picture = DecodePicture(source, {});
        EXPECT_TRUE(picture.image.isNull()) << c.what;
        EXPECT_TRUE(picture.note.contains(QString::fromLatin1(c.says))) << c.what << ": " << picture.note.toStdString();
    }
    // A small picture shows however little of it the file holds; a large one whose data is all there shows whole.
    const Picture cut = DecodePgm(Pgm(3000, 1000, 255, 1000));
    EXPECT_EQ(cut.image.size(), QSize(3000, 1000));
    // 36 million zero pixels compress to a small file, yet nothing is missing: a small file by
    // itself is no ground for refusal.
    const Picture zeros = DecodePng(ZeroPng({6000, 6000, 8, 0}));
    EXPECT_EQ(zeros.image.size(), QSize(6000, 6000)) << zeros.note.toStdString();
    EXPECT_TRUE(zeros.note.isEmpty()) << zeros.note.toStdString();
}

TEST(ContrastStretch, SpansTheValuesWithDataAndLeavesGapsOut)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(100 + i % 51)); // 100 .. 150
    ImageSource source = RawSource(bytes + QByteArray(256, '\0'));
    // One flag for each block of 256 bytes. At 16 pixels a row, rows 0 to 15 have data and rows 16
    // to 31 are the gap.
    source.present = {true, false}; // the zeros are a lost block
    const Picture picture = DecodeRaw(source, {16, PixelFormat::Grey8, ByteOrder::Little, 0});
    const QImage plain = DisplayImage(picture, false);
    const QImage stretched = DisplayImage(picture, true);
    EXPECT_EQ(Grey(plain, 0, 0), 100);
    // The stretch maps 100..150 to 0..255, so 125 becomes 25 * 255 / 50 = 127, rounded down. Were
    // the lost block's zeros counted, the lowest value would be 0 and the 100 here would come out
    // as 170.
    EXPECT_EQ(Grey(stretched, 0, 0), 0);   // 100, the lowest value with data
    EXPECT_EQ(Grey(stretched, 2, 3), 255); // 150, the highest
    EXPECT_EQ(Grey(stretched, 9, 1), 127); // 125, half way
}
