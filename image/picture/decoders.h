// The decoders of the formats with a signature, each as far as its data goes.
#pragma once

#include "picture.h"

namespace nobrel::image {

Picture DecodePng(const QByteArray& bytes);
Picture DecodePgm(const QByteArray& bytes);
// JPEG and BMP through Qt's readers, which fill what a cut file lacks.
Picture DecodeWithQt(const QByteArray& bytes, FileKind kind);

// The formats the viewer works with, from whatever a reader gave.
QImage Normalised(const QImage& image);
// Rows [nFirst, nEnd) of an image as one gap.
void AddRowGap(Picture& picture, int nFirst, int nEnd);

} // namespace nobrel::image
