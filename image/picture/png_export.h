// A picture written as PNG with what is known of its download in text chunks.
#pragma once

#include "picture.h"

#include <functional>
#include <sys/types.h>

namespace nobrel::image {

// Text chunk keywords; none with a space, which Qt's own reader mistakes for a description.
inline constexpr const char* kPngImageNumber = "ImageNumber";
inline constexpr const char* kPngDownloadTime = "DownloadTime";
inline constexpr const char* kPngCallsign = "Callsign";
inline constexpr const char* kPngBlocks = "Blocks";

// What an export never writes over, besides anything that is not a regular
// file holding a PNG: the image it comes from and that image's block map, and
// the files its owner keeps (named by kept, which answers "" for any other).
struct ExportGuard {
    QString input;
    std::function<QString(dev_t device, ino_t inode)> kept;
};

// Why path may not take the export, as the end of a sentence ("it is the
// telemetry log"); empty for a new file or a regular file that holds a PNG
// and is none of the guarded ones.
QString ExportRefusal(const QString& path, const ExportGuard& guard);

// The file's own values: 8-bit grey as 8-bit grey, 16-bit as 16-bit, colour as
// RGB; blocks never stored are zero. Writes a new file, or replaces a PNG whole
// by renaming a new one over it, or leaves everything as it was. False, with
// the reason in *pError, when it cannot or may not be written.
bool ExportPng(const Picture& picture, const ImageSource& source, const QString& path, QString* pError,
               const ExportGuard& guard = {});

} // namespace nobrel::image
