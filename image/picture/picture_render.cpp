/*
 * Turns a decoded picture into what is painted and what is read out. DisplayImage has Lut build a
 * table from sample value to 0..255, then sends each grey or colour sample through it. Lut needs
 * the counts from Histogram only for the stretch. PixelText bypasses the table and gives the
 * stored values, so its text does not depend on the stretch. The code expects one of the four
 * formats Picture allows.
 */
#include "picture_render.h"

#include <algorithm>
#include <vector>

namespace nobrel::image {

namespace {

bool IsGrey16(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale16;
}

int Channels(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB888:
        return 3;
    case QImage::Format_RGBA8888:
        return 4;
    default:
        return 1;
    }
}

// Every sample value of the pixels with data, alpha left out.
std::vector<qint64> Histogram(const Picture& picture)
{
    const QImage& image = picture.image;
    std::vector<qint64> counts(IsGrey16(image) ? 65536 : 256, 0);
    const int nChannels = Channels(image), nColours = std::min(nChannels, 3);
    // Adds or takes away one pixel's samples, so Histogram can count the whole image first and
    // then subtract the gaps, without asking InGap for each pixel.
    auto count = [&](int x, int y, int nSign) {
        if (IsGrey16(image)) {
            counts[reinterpret_cast<const quint16*>(image.constScanLine(y))[x]] += nSign;
            return;
        }
        const uchar* p = image.constScanLine(y) + x * nChannels;
        for (int c = 0; c < nColours; ++c)
            counts[p[c]] += nSign;
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count(x, y, 1);
    // Coordinates are not checked here, so the gaps must lie inside the image.
    for (const QRect& r : picture.gaps)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count(x, y, -1);
    return counts;
}

// Maps every sample value to 0..255.
std::vector<uchar> Lut(const Picture& picture, bool bStretch)
{
    const int nValues = IsGrey16(picture.image) ? 65536 : 256;
    // Without the stretch, the format's own maximum becomes white: with nMaxValue 4095, the value
    // 4095 maps to 255.
    int nLow = 0, nHigh = picture.nMaxValue > 0 ? picture.nMaxValue : nValues - 1;
    if (bStretch) {
        const std::vector<qint64> counts = Histogram(picture);
        qint64 nTotal = 0;
        for (qint64 c : counts)
            nTotal += c;
        // Half a percent of the samples may be cut at each end: 5 of 1000.
        const qint64 nCut = nTotal / 200;
        qint64 nSeen = 0;
        int lo = 0, hi = nValues - 1;
        // Stops at the first value whose samples would exceed the cut. With a cut of 5 and counts
        // of 3, 2 and 10 for the values 0, 1 and 2, lo ends at 2. The loop for hi does the same
        // from the top.
        while (lo < nValues - 1 && nSeen + counts[lo] <= nCut)
            nSeen += counts[lo++];
        nSeen = 0;
        while (hi > 0 && nSeen + counts[hi] <= nCut)
            nSeen += counts[hi--];
        // With no data, or one value throughout, there is no span to stretch and the unstretched
        // range stays.
        if (nTotal > 0 && lo < hi) {
            nLow = lo;
            nHigh = hi;
        }
    }
    std::vector<uchar> lut(nValues);
    for (int v = 0; v < nValues; ++v) {
        // Values outside the range are clamped to its ends. For a range of 50 to 150, the value
        // 100 gives 50 * 255 / 100 = 127.
        const qint64 n = (qint64{std::clamp(v, nLow, nHigh)} - nLow) * 255 / std::max(1, nHigh - nLow);
        lut[v] = static_cast<uchar>(n);
    }
    return lut;
}

} // namespace

QImage DisplayImage(const Picture& picture, bool bStretch)
{
    const QImage& image = picture.image;
    if (image.isNull())
        return {};
    const std::vector<uchar> lut = Lut(picture, bStretch);
    const int nChannels = Channels(image);
    QImage out(image.size(), nChannels == 1   ? QImage::Format_Grayscale8
                             : nChannels == 3 ? QImage::Format_RGB32
                                              : QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* pIn = image.constScanLine(y);
        uchar* pOut = out.scanLine(y);
        if (IsGrey16(image)) {
            const auto* p16 = reinterpret_cast<const quint16*>(pIn);
            for (int x = 0; x < image.width(); ++x)
                pOut[x] = lut[p16[x]];
        } else if (nChannels == 1) {
            for (int x = 0; x < image.width(); ++x)
                pOut[x] = lut[pIn[x]];
        } else {
            auto* pRgb = reinterpret_cast<QRgb*>(pOut);
            // One table serves all three colours, so equal values stay equal and greys stay grey.
            // Alpha is copied as it is, since ARGB32 is not premultiplied.
            for (int x = 0; x < image.width(); ++x, pIn += nChannels)
                pRgb[x] = qRgba(lut[pIn[0]], lut[pIn[1]], lut[pIn[2]], nChannels == 4 ? pIn[3] : 255);
        }
    }
    return out;
}

QString PixelText(const Picture& picture, QPoint p)
{
    const QImage& image = picture.image;
    if (image.isNull() || !image.rect().contains(p))
        return {};
    const QString where = QStringLiteral("x %1, y %2: ").arg(p.x()).arg(p.y());
    // Asked before the pixel is read, because the value stored in a gap is only filler.
    if (picture.InGap(p))
        return where + QStringLiteral("missing");
    const uchar* pRow = image.constScanLine(p.y());
    if (IsGrey16(image))
        return where + QString::number(reinterpret_cast<const quint16*>(pRow)[p.x()]);
    const int nChannels = Channels(image);
    const uchar* px = pRow + p.x() * nChannels;
    if (nChannels == 1)
        return where + QString::number(px[0]);
    QString text = where + QStringLiteral("%1,%2,%3").arg(px[0]).arg(px[1]).arg(px[2]);
    if (nChannels == 4)
        text += QStringLiteral(" alpha %1").arg(px[3]);
    return text;
}

} // namespace nobrel::image
