// Writing a PNG file whole: a new file, or a PNG replaced by renaming a new
// one over it, never anything else.
#pragma once

#include <QByteArray>
#include <QString>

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

// Writes bytes (a whole PNG) to path as a new file or over a PNG that
// ExportRefusal lets through, or leaves everything as it was: false with the
// reason in *pError.
bool WritePngFile(const QByteArray& bytes, const QString& path, const ExportGuard& guard, QString* pError);

} // namespace nobrel::image
