// Writes the block map during a transfer: whole lines only, each appended and
// the file closed again, so that whatever ends the transfer leaves a map of
// the cycles that ran.
#pragma once

#include "block_map.h"

#include <QIODevice>

namespace nobrel::image {

class BlockMapWriter {
public:
    // Creates or empties the map and writes its header; false when it cannot.
    bool Start(const QString& path, const DownloadInfo& info);
    // Download nDownload (from 2) into the file the map already describes:
    // a last line cut short is cut off, then the download's line is added.
    bool Continue(const QString& path, int nDownload, const DownloadInfo& info);
    // After a write that fails the map is left as it was and nothing more is added.
    void Append(const CycleEntry& entry);
    // A comment line ("# text"), which readers of the map pass over.
    void AppendNote(const QByteArray& text);
    bool Failed() const { return m_bFailed; }

private:
    bool Write(const QByteArray& text, QIODevice::OpenMode mode);

    QString m_path;
    bool m_bFailed = true;
};

} // namespace nobrel::image
