/*
 * Turns the bytes of an image source into a picture plus a list of rectangles where data is
 * lacking. DecodePicture picks the decoder by file kind; raw data is handled here, with the
 * geometry supplying what the file cannot say about itself. DecodeRaw bounds the geometry,
 * allocates and clears the image, copies the rows that exist, then marks missing blocks and the
 * tail as gaps. The remaining functions are shared helpers for the decoders: size limits, format
 * conversion and row gaps.
 */
#include "picture.h"

#include "decoders.h"

#include <algorithm>
#include <cstring>

namespace nobrel::image {

namespace {

// Pixels [p0, p1) of a picture nWidth wide, as at most three rectangles.
void AddPixelRun(std::vector<QRect>& gaps, qint64 p0, qint64 p1, int nWidth)
{
    if (p1 <= p0)
        return;
    const int r0 = static_cast<int>(p0 / nWidth), c0 = static_cast<int>(p0 % nWidth);
    // Taken from the last pixel inside the run, as p1 is exclusive. At width 10, pixels 7 to 31
    // become columns 7 to 9 of row 0, all of rows 1 and 2, and columns 0 and 1 of row 3.
    const int r1 = static_cast<int>((p1 - 1) / nWidth), c1 = static_cast<int>((p1 - 1) % nWidth);
    if (r0 == r1) {
        gaps.emplace_back(c0, r0, c1 - c0 + 1, 1);
        return;
    }
    gaps.emplace_back(c0, r0, nWidth - c0, 1);
    if (r1 - r0 > 1)
        gaps.emplace_back(0, r0 + 1, nWidth, r1 - r0 - 1);
    gaps.emplace_back(0, r1, c1 + 1, 1);
}

// The pixels touched by bytes [nStart, nEnd) of the source.
void AddByteRun(std::vector<QRect>& gaps, const RawGeometry& g, qint64 nStart, qint64 nEnd, qint64 nPixels)
{
    const int bpp = g.BytesPerPixel();
    // The start rounds down and the end rounds up, so a pixel with only some of its bytes in the
    // run counts too. At offset 0 and 3 bytes a pixel, bytes 256 to 511 touch pixels 85 to 170.
    // The bounds cut off what lies before the offset or below the picture.
    const qint64 p0 = std::max<qint64>(0, (nStart - g.offset) / bpp);
    const qint64 p1 = std::min<qint64>(nPixels, (nEnd - g.offset + bpp - 1) / bpp);
    AddPixelRun(gaps, p0, p1, g.width);
}

void AddMissingBlocks(std::vector<QRect>& gaps, const ImageSource& source, const RawGeometry& g, qint64 nPixels)
{
    // Blocks from nPendingFrom on are not examined here; a negative value means none are.
    const std::size_t n = std::min(source.present.size(), static_cast<std::size_t>(std::max(0, source.nPendingFrom)));
    for (std::size_t b = 0; b < n;) {
        if (source.present[b]) {
            ++b;
            continue;
        }
        // Neighbouring missing blocks join into one run, so a pixel across their border is not
        // listed twice.
        std::size_t e = b;
        while (e < n && !source.present[e])
            ++e;
        // A run that ends at or before the offset touches no pixel.
        if (qint64(e) * kBlockBytes > g.offset)
            AddByteRun(gaps, g, qint64(b) * kBlockBytes, qint64(e) * kBlockBytes, nPixels);
        b = e;
    }
}

void FillRows(QImage& image, const QByteArray& bytes, const RawGeometry& g)
{
    const int bpp = g.BytesPerPixel();
    const qint64 nRow = qint64{g.width} * bpp;
    const char* pData = bytes.constData() + g.offset;
    const qint64 nData = bytes.size() - g.offset;
    for (int y = 0; y < image.height(); ++y) {
        // The last row may be partly filled: 25 bytes at 10 a row give 10, 10 and 5. What is not
        // copied keeps the zeros that DecodeRaw put there.
        const qint64 nHave = std::clamp<qint64>(nData - y * nRow, 0, nRow);
        const char* pRow = pData + y * nRow;
        // Each row is fetched by itself because QImage pads its scan lines to a multiple of four
        // bytes.
        uchar* pOut = image.scanLine(y);
        if (g.format != PixelFormat::Grey16) {
            std::memcpy(pOut, pRow, static_cast<std::size_t>(nHave));
            continue;
        }
        auto* pOut16 = reinterpret_cast<quint16*>(pOut);
        // An odd byte at the end makes no sample and is dropped.
        for (qint64 x = 0; x < nHave / 2; ++x) {
            // Assembled byte by byte, so the result does not depend on the machine's own order:
            // 0x34, 0x12 reads as 0x1234 when Little, 0x3412 otherwise.
            const auto lo = static_cast<uchar>(pRow[2 * x + (g.order == ByteOrder::Little ? 0 : 1)]);
            const auto hi = static_cast<uchar>(pRow[2 * x + (g.order == ByteOrder::Little ? 1 : 0)]);
            pOut16[x] = static_cast<quint16>(lo | hi << 8);
        }
    }
}

QImage::Format ImageFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Grey8:
        return QImage::Format_Grayscale8;
    case PixelFormat::Grey16:
        return QImage::Format_Grayscale16;
    case PixelFormat::Rgb24:
        return QImage::Format_RGB888;
    }
    return QImage::Format_Grayscale8;
}

} // namespace

bool Picture::InGap(QPoint p) const
{
    return std::any_of(gaps.begin(), gaps.end(), [p](const QRect& r) { return r.contains(p); });
}

Picture DecodeRaw(const ImageSource& source, const RawGeometry& geometry)
{
    Picture picture;
    RawGeometry g = geometry;
    // Bounded on a copy; a width of 0 would otherwise divide by zero when pixels are turned into
    // rows.
    g.width = std::clamp(g.width, 1, kMaxSide);
    g.offset = std::max<qint64>(0, g.offset);
    const qint64 nRows = g.Rows(source.bytes.size());
    if (nRows == 0) {
        picture.note = source.bytes.isEmpty() ? QStringLiteral("The file holds no data.")
                                              : QStringLiteral("The offset lies past the end of the file.");
        return picture;
    }
    const int nHeight = static_cast<int>(std::min<qint64>(nRows, kMaxSide));
    if (nHeight < nRows)
        picture.note = QStringLiteral("Showing the first %1 of %2 rows.").arg(nHeight).arg(nRows);
    picture.image = QImage(g.width, nHeight, ImageFormat(g.format));
    if (picture.image.isNull()) {
        picture.note = QStringLiteral("Not enough memory for %1 x %2 pixels.").arg(g.width).arg(nHeight);
        return picture;
    }
    // QImage does not clear its memory, so gaps would show random pixels.
    picture.image.fill(0);
    FillRows(picture.image, source.bytes, g);
    const qint64 nPixels = qint64{g.width} * nHeight;
    AddMissingBlocks(picture.gaps, source, g, nPixels);
    // Only whole pixels count as having data, so one cut by the end of the file falls into the gap
    // added next.
    const qint64 nWithData = (source.bytes.size() - g.offset) / g.BytesPerPixel();
    AddPixelRun(picture.gaps, std::min(nWithData, nPixels), nPixels, g.width);
    return picture;
}

Picture DecodePicture(const ImageSource& source, const RawGeometry& geometry)
{
    // The geometry matters for raw files only; the other kinds describe themselves.
    switch (source.kind) {
    case FileKind::Raw:
        return DecodeRaw(source, geometry);
    case FileKind::Png:
        return DecodePng(source.bytes);
    case FileKind::Pgm:
        return DecodePgm(source.bytes);
    case FileKind::Jpeg:
    case FileKind::Bmp:
        return DecodeWithQt(source.bytes, source.kind);
    }
    return {};
}

QImage Normalised(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB888:
    case QImage::Format_RGBA8888:
        return image;
    default:
        break;
    }
    // A grey image deeper than 8 bits goes to 16 so that its finer steps survive.
    if (image.isGrayscale() && !image.hasAlphaChannel())
        return image.convertToFormat(image.depth() > 8 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}

QString SizeRefusal(FileKind kind, QSize size, int nBytesPerPixel, qint64 nFileBytes, qint64 nFillPerByte)
{
    // Widened before multiplying: 50000 x 50000 alone would overflow an int.
    const qint64 nBytes = qint64{size.width()} * size.height() * nBytesPerPixel;
    const QString what = QStringLiteral("The %1 is too large for the viewer: %2 x %3 pixels would take %4 MiB")
                             .arg(KindName(kind))
                             .arg(size.width())
                             .arg(size.height())
                             .arg((nBytes + 1024 * 1024 - 1) / (1024 * 1024));
    if (nBytes > kMaxDecodedBytes)
        return what + QStringLiteral(", more than %1 MiB.").arg(kMaxDecodedBytes / (1024 * 1024));
    // Refuses a large picture when the file could fill less than half of it. 8000 x 4000 at one
    // byte needs 32,000,000 bytes: with a fill of 1, a file of 10,000,000 is refused and one of
    // 16,000,000 is accepted.
    if (nFillPerByte > 0 && nBytes > kSmallDecodedBytes && nBytes / 2 > nFileBytes * nFillPerByte)
        return what + QStringLiteral(", far more than its %1 bytes can fill.").arg(nFileBytes);
    return {};
}

void AddRowGap(Picture& picture, int nFirst, int nEnd)
{
    // An empty range adds nothing, as when DecodePgm's cut falls in the last row and no rows
    // follow.
    if (nEnd > nFirst)
        picture.gaps.emplace_back(0, nFirst, picture.image.width(), nEnd - nFirst);
}

} // namespace nobrel::image
