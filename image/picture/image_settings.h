// The viewer's remembered state in the settings section "Image": the raw
// geometry (Width, PixelFormat, ByteOrder, Offset) and the recent images
// (Recent1 to Recent4, the newest first). A hand-edited value that makes no
// sense reads as its default.
#pragma once

#include "raw_geometry.h"

#include <QStringList>

class CProfileStore;

namespace nobrel::image {

inline constexpr int kRecentImages = 4;

struct ImageSettings {
    RawGeometry geometry;
    QStringList recent;

    static ImageSettings Load(CProfileStore& store);
    void Save(CProfileStore& store) const;
    // Each half alone, as it changes.
    void SaveGeometry(CProfileStore& store) const;
    void SaveRecent(CProfileStore& store) const;
};

// paths with path in front, once, at most kRecentImages long.
QStringList WithRecent(QStringList paths, const QString& path);

} // namespace nobrel::image
