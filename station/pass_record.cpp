/*
 * Formats pass records as CSV lines and adds them to the passes file. PassRecordLine leaves the
 * line end off and AppendPassRecords puts it on, so a caller can keep lines after a failure and
 * hand them in again. An empty string returned means that they were written.
 */
#include "pass_record.h"

#include "orbit_csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QByteArray Time(std::time_t t)
{
    return t == 0 ? QByteArray() : nobrel::orbit::FormatUtcSeconds(static_cast<double>(t)).toLatin1();
}

QByteArray Utc(double t)
{
    return nobrel::orbit::FormatUtcSeconds(t).toLatin1();
}

} // namespace

QByteArray PassRecordLine(const CPassRecord& r)
{
    // The order must match the columns of kPassesHeader.
    QByteArrayList fields{Utc(r.aosUnix),
                          Utc(r.tcaUnix),
                          Utc(r.losUnix),
                          QByteArray::number(r.maxElevationDeg, 'f', 1),
                          QByteArray::number(r.nFrames),
                          QByteArray::number(r.nUptime),
                          QByteArray::number(r.nShort),
                          QByteArray::number(r.nUnknown),
                          Time(r.timeFirstFrame),
                          Time(r.timeLastFrame),
                          QByteArray::number(r.nImageBlocks),
                          r.bPartial ? "1" : "0"};
    return fields.join(',');
}

QString PassesFileBeside(const QString& logPath)
{
    return QFileInfo(logPath).dir().filePath(QStringLiteral("passes.csv"));
}

QString AppendPassRecords(const QString& path, const std::vector<QByteArray>& lines)
{
    QByteArray text;
    QFile old(path);
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return QStringLiteral("%1 is no regular file").arg(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return QStringLiteral("%1 cannot be read: %2").arg(path, old.errorString());
        text = old.readAll();
    }
    // Empty text, from a missing or empty file, becomes the header alone; a file that starts
    // otherwise keeps its lines below the new header.
    if (!text.startsWith(QByteArray(kPassesHeader) + '\n'))
        text.prepend(QByteArray(kPassesHeader) + '\n');
    // Without this, a last line that lacks its line end would run into the first new record.
    if (!text.endsWith('\n'))
        text += '\n';
    for (const QByteArray& line : lines)
        text += line + '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
    return {};
}
