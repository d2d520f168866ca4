/*
 * Appends map lines to a file that is opened and closed again for each of them. Start or Continue
 * must come first, since they set the path and clear the failure flag. A failed write sets that
 * flag, and Append and AppendNote then do nothing until the next Start or Continue.
 */
#include "block_map_writer.h"

#include <QFile>

namespace nobrel::image {

bool BlockMapWriter::Start(const QString& path, const DownloadInfo& info)
{
    m_path = path;
    m_bFailed = false;
    return Write(FormatMapHeader(info), QIODevice::WriteOnly | QIODevice::Truncate);
}

bool BlockMapWriter::Continue(const QString& path, int nDownload, const DownloadInfo& info)
{
    m_path = path;
    m_bFailed = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        m_bFailed = true;
        return false;
    }
    const QByteArray text = file.readAll();
    // Keeps the text up to its last newline: in "ab\ncd" that stands at 2, so 3 bytes stay.
    if (!text.endsWith('\n') && !file.resize(text.lastIndexOf('\n') + 1)) {
        m_bFailed = true;
        return false;
    }
    file.close();
    return Write(FormatDownloadLine(nDownload, info), QIODevice::WriteOnly | QIODevice::Append);
}

void BlockMapWriter::Append(const CycleEntry& entry)
{
    if (!m_bFailed)
        Write(FormatMapLine(entry), QIODevice::WriteOnly | QIODevice::Append);
}

void BlockMapWriter::AppendNote(const QByteArray& text)
{
    QByteArray line = text;
    line.replace('\n', ' ').replace('\r', ' ');
    if (!m_bFailed)
        Write("# " + line + '\n', QIODevice::WriteOnly | QIODevice::Append);
}

bool BlockMapWriter::Write(const QByteArray& text, QIODevice::OpenMode mode)
{
    QFile file(m_path);
    if (!file.open(mode)) {
        m_bFailed = true;
        return false;
    }
    const qint64 nBefore = file.size();
    // QFile buffers what it is given, so a full count from write proves nothing until flush has
    // succeeded too.
    if (file.write(text) != text.size() || !file.flush()) {
        file.resize(nBefore); // a cut line would make the whole map unreadable
        m_bFailed = true;
    }
    return !m_bFailed;
}

} // namespace nobrel::image
