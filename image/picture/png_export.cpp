/*
 * Encodes a picture to PNG in memory, with what is known of its download as text entries, and
 * hands the finished bytes to WritePngFile. The target is checked against the guard before any
 * encoding, and the guard goes along to the writer as well. Since encoding comes before writing,
 * an encoder error never reaches the target path.
 */
#include "png_export.h"

#include "block_map.h"

#include <QBuffer>
#include <QImageWriter>

namespace nobrel::image {

namespace {

QByteArray Encoded(const Picture& picture, const ImageSource& source, QString* pError)
{
    // A QImage shares its pixels until one copy is changed, so the text set here stays out of the
    // caller's picture.
    QImage image = picture.image;
    const DownloadInfo& info = source.info;
    // Tests whether a number is present, not its value, so image 0 is recorded too.
    if (info.image)
        image.setText(kPngImageNumber, QString::number(*info.image));
    if (info.utc.isValid())
        image.setText(kPngDownloadTime, info.utc.toUTC().toString(Qt::ISODate));
    if (!info.callsign.isEmpty())
        image.setText(kPngCallsign, info.callsign);
    if (source.bMapped)
        image.setText(kPngBlocks, source.BlocksText());
    image.setText(QStringLiteral("Software"), QStringLiteral("Nobrel"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        *pError = writer.errorString();
        // Empty bytes are the sign of failure that ExportPng looks for.
        return {};
    }
    return bytes;
}

} // namespace

bool ExportPng(const Picture& picture, const ImageSource& source, const QString& path, QString* pError,
               const ExportGuard& guard)
{
    QString error;
    // Returns false so that a caller can return its result directly; pError may be null.
    auto fail = [pError](const QString& reason) {
        if (pError)
            *pError = reason;
        return false;
    };
    if (picture.image.isNull())
        return fail(QStringLiteral("there is no picture to export"));
    if (error = ExportRefusal(path, guard); !error.isEmpty())
        return fail(error);
    const QByteArray bytes = Encoded(picture, source, &error);
    if (bytes.isEmpty())
        return fail(error);
    return WritePngFile(bytes, path, guard, pError);
}

} // namespace nobrel::image
