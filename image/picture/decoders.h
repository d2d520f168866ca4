// The decoders of the formats with a signature, each as far as its data goes.
#pragma once

#include "picture.h"

namespace nobrel::image {

// However large a picture its header claims, at most this is decoded; below
// the second bound a picture is decoded however little of it the file holds.
inline constexpr qint64 kMaxDecodedBytes = 256 * 1024 * 1024;
inline constexpr qint64 kSmallDecodedBytes = 16 * 1024 * 1024;

// Why a picture of this size is not decoded into nBytesPerPixel bytes a pixel
// from a file of nFileBytes that fills at most nFillPerByte bytes from each
// (0: no bound from the file); empty when it may be. Asked before allocating.
QString SizeRefusal(FileKind kind, QSize size, int nBytesPerPixel, qint64 nFileBytes, qint64 nFillPerByte);

Picture DecodePng(const QByteArray& bytes);
Picture DecodePgm(const QByteArray& bytes);
// JPEG and BMP through Qt's readers, which fill what a cut file lacks.
Picture DecodeWithQt(const QByteArray& bytes, FileKind kind);

// The formats the viewer works with, from whatever a reader gave.
QImage Normalised(const QImage& image);
// Rows [nFirst, nEnd) of an image as one gap.
void AddRowGap(Picture& picture, int nFirst, int nEnd);

} // namespace nobrel::image
