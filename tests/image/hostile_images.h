// Small files whose headers ask for far more memory than they hold, made by
// hand so that every byte of the header is the test's choice.
#pragma once

#include <QByteArray>

namespace hostile {

struct PngHeader {
    int width;
    int height;
    int bitDepth = 8;
    int colourType = 6; // RGBA
    bool interlaced = false;
};

// A PNG with this header whose image data is a few bytes of a cut stream.
QByteArray PngWithTinyData(const PngHeader& header);
// A whole, valid PNG of nothing but zeros (type 0 rows), deflated at
// deflate's best ratio: a few kilobytes a hundred megabytes.
QByteArray ZeroPng(const PngHeader& header);
// A binary PGM header with nDataBytes of samples after it.
QByteArray Pgm(int width, int height, int maxValue, int nDataBytes);
// An uncompressed 32-bit BMP header with no pixel data.
QByteArray BmpHeader(int width, int height);

} // namespace hostile
