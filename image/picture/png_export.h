// A picture written as PNG with what is known of its download in text chunks.
#pragma once

#include "picture.h"

namespace nobrel::image {

// Text chunk keywords; none with a space, which Qt's own reader mistakes for a description.
inline constexpr const char* kPngImageNumber = "ImageNumber";
inline constexpr const char* kPngDownloadTime = "DownloadTime";
inline constexpr const char* kPngCallsign = "Callsign";
inline constexpr const char* kPngBlocks = "Blocks";

// The file's own values: 8-bit grey as 8-bit grey, 16-bit as 16-bit, colour as
// RGB; blocks never stored are zero. Replaces the file whole or leaves it as
// it was. False, with the reason in *pError, when it cannot be written.
bool ExportPng(const Picture& picture, const ImageSource& source, const QString& path, QString* pError);

} // namespace nobrel::image
