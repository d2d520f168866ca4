/*
 * Writes the picture's pixels as PNG, with the known facts of the download as text chunks. The
 * data goes through a QSaveFile, so the file at the path is replaced only by the final commit.
 * Failures return false, with the reason if the caller gave a place for it.
 */
#include "png_export.h"

#include <QImageWriter>
#include <QSaveFile>

namespace nobrel::image {

bool ExportPng(const Picture& picture, const ImageSource& source, const QString& path, QString* pError)
{
    auto fail = [pError](const QString& reason) {
        if (pError)
            *pError = reason;
        return false;
    };
    if (picture.image.isNull())
        return fail(QStringLiteral("there is no picture to export"));
    // A copy, so setText leaves the caller's picture without these texts.
    QImage image = picture.image;
    const DownloadInfo& info = source.info;
    if (info.image)
        image.setText(kPngImageNumber, QString::number(*info.image));
    if (info.utc.isValid())
        image.setText(kPngDownloadTime, info.utc.toUTC().toString(Qt::ISODate));
    if (!info.callsign.isEmpty())
        image.setText(kPngCallsign, info.callsign);
    if (source.bMapped)
        image.setText(kPngBlocks, source.BlocksText());
    image.setText(QStringLiteral("Software"), QStringLiteral("Nobrel"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return fail(writer.errorString());
    }
    // Renames the temporary file into place; a late write error shows up here.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace nobrel::image
