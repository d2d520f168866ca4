// JPEG and BMP through Qt's readers: both fill what a cut file lacks (JPEG
// with grey, BMP with black), so the note and the gaps say what is missing.
#include "decoders.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cctype>

namespace nobrel::image {

namespace {

// A run-length BMP fills 255 pixels of four bytes from two bytes.
constexpr qint64 kBmpFill = 510;

qint32 Le32(const QByteArray& bytes, int nAt)
{
    return bytes.size() >= nAt + 4 ? qFromLittleEndian<qint32>(bytes.constData() + nAt) : 0;
}

quint16 Le16(const QByteArray& bytes, int nAt)
{
    return bytes.size() >= nAt + 2 ? qFromLittleEndian<quint16>(bytes.constData() + nAt) : 0;
}

// Rows of an uncompressed BMP that its data does not reach, from the header.
void MarkBmpRowsMissing(Picture& picture, const QByteArray& bytes)
{
    const qint32 nDataAt = Le32(bytes, 10), nHeight = Le32(bytes, 22), nCompression = Le32(bytes, 30);
    const int nBits = Le16(bytes, 28), nWidth = picture.image.width();
    if (nDataAt <= 0 || nCompression != 0 || nBits <= 0 || nBits > 32)
        return;
    const qint64 nStride = (qint64{nWidth} * nBits + 31) / 32 * 4;
    const int nRows = picture.image.height();
    const qint64 nHave = std::clamp<qint64>((bytes.size() - nDataAt) / nStride, 0, nRows);
    if (nHave == nRows)
        return;
    // Rows are stored from the bottom up unless the height is negative.
    if (nHeight > 0)
        AddRowGap(picture, 0, nRows - static_cast<int>(nHave));
    else
        AddRowGap(picture, static_cast<int>(nHave), nRows);
    picture.note = QStringLiteral("The BMP is cut short: %1 of %2 rows.").arg(nHave).arg(nRows);
}

QString TooManySides(FileKind kind)
{
    return QStringLiteral("The %1 is larger than %2 pixels a side.").arg(KindName(kind)).arg(kMaxSide);
}

// An end marker followed by nothing but padding.
bool JpegEnds(const QByteArray& bytes)
{
    const qsizetype nEnd = bytes.lastIndexOf("\xff\xd9");
    if (nEnd < 0)
        return false;
    for (qsizetype i = nEnd + 2; i < bytes.size(); ++i)
        if (bytes[i] != '\0' && !std::isspace(uchar(bytes[i])))
            return false;
    return true;
}

} // namespace

Picture DecodeWithQt(const QByteArray& bytes, FileKind kind)
{
    Picture picture;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == FileKind::Jpeg ? "jpeg" : "bmp");
    reader.setAllocationLimit(static_cast<int>(kMaxDecodedBytes / (1024 * 1024)));
    // A BMP stored top down gives its height as a negative number.
    const QSize size = reader.size();
    const auto side = [](int n) { return static_cast<int>(std::min<qint64>(std::abs(qint64{n}), kMaxSide + 1)); };
    const QSize claimed(side(size.width()), side(size.height()));
    if (claimed.width() > kMaxSide || claimed.height() > kMaxSide) {
        picture.note = TooManySides(kind);
        return picture;
    }
    // Qt decodes into four bytes a pixel; a JPEG's progressive runs fill without a useful bound.
    picture.note = SizeRefusal(kind, claimed, 4, bytes.size(), kind == FileKind::Bmp ? kBmpFill : 0);
    if (!picture.note.isEmpty())
        return picture;
    picture.image = Normalised(reader.read());
    if (picture.image.isNull()) {
        picture.note = QStringLiteral("The %1 cannot be decoded: %2.").arg(KindName(kind), reader.errorString());
        return picture;
    }
    // A header read one way for its size and another for its pixels.
    if (picture.image.width() > kMaxSide || picture.image.height() > kMaxSide) {
        picture.image = QImage();
        picture.note = TooManySides(kind);
        return picture;
    }
    if (kind == FileKind::Bmp)
        MarkBmpRowsMissing(picture, bytes);
    else if (!JpegEnds(bytes))
        picture.note = QStringLiteral("The JPEG is cut short: what it lacks shows grey.");
    return picture;
}

} // namespace nobrel::image
