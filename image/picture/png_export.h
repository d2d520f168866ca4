// A picture written as PNG with what is known of its download in text chunks.
#pragma once

#include "picture.h"
#include "png_file.h"

namespace nobrel::image {

// The file's own values: 8-bit grey as 8-bit grey, 16-bit as 16-bit, colour as
// RGB; blocks never stored are zero. Writes a new file, or replaces a PNG whole
// by renaming a new one over it, or leaves everything as it was. False, with
// the reason in *pError, when it cannot or may not be written.
bool ExportPng(const Picture& picture, const ImageSource& source, const QString& path, QString* pError,
               const ExportGuard& guard = {});

} // namespace nobrel::image
