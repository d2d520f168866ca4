// A raw download written as PNG with libpng alone, so that a station with no
// window writes one beside each image it fetches.
#pragma once

#include "image_source.h"
#include "png_file.h"
#include "raw_geometry.h"

namespace nobrel::image {

// The placed blocks of source (blocks never stored are zero) laid out by
// geometry: 8-bit grey as 8-bit grey, 16-bit as 16-bit, colour as RGB, with
// the download's text chunks as an export has them. Written whole as
// WritePngFile writes (a new file, or a PNG replaced); false with the reason
// in *pError, everything left as it was.
bool WriteRawPng(const ImageSource& source, const RawGeometry& geometry, const QString& path, QString* pError,
                 const ExportGuard& guard = {});

} // namespace nobrel::image
