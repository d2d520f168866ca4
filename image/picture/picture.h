// An image source decoded into pixels, with the parts that hold no data.
#pragma once

#include "image_source.h"
#include "raw_geometry.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace nobrel::image {

struct Picture {
    // Grayscale8, Grayscale16, RGB888 or RGBA8888, holding the file's own
    // values; null when nothing could be decoded.
    QImage image;
    int nMaxValue = 0;       // of grey values, when the format names one below the full range
    std::vector<QRect> gaps; // pixels with no data behind them: blocks lost, a file cut short
    QString note;            // how far a damaged or cut file went, or why nothing shows

    bool InGap(QPoint p) const;
};

// Raw sources by the geometry; the others by their own format, which holds
// its size, as far as their data goes.
Picture DecodePicture(const ImageSource& source, const RawGeometry& geometry);

// The pixels of a raw image; the blocks the source lacks become gaps.
Picture DecodeRaw(const ImageSource& source, const RawGeometry& geometry);

} // namespace nobrel::image
