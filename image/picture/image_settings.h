// The viewer's remembered state in the settings section "Image": the raw
// geometry and the recent images. A hand-edited value that makes no sense
// reads as its default.
#pragma once

#include "raw_geometry.h"

#include <QStringList>

#include <functional>

namespace nobrel::image {

inline constexpr const char* kImageSection = "Image";
inline constexpr int kRecentImages = 4;

// Reads and writes entries of the section; the owner decides where they live.
struct SettingsAccess {
    std::function<QString(const QString& entry, const QString& fallback)> read;
    std::function<void(const QString& entry, const QString& value)> write;
};

RawGeometry LoadGeometry(const SettingsAccess& settings);
void SaveGeometry(const SettingsAccess& settings, const RawGeometry& geometry);

QStringList LoadRecent(const SettingsAccess& settings);
void SaveRecent(const SettingsAccess& settings, const QStringList& paths);
// paths with path in front, once, at most kRecentImages long.
QStringList WithRecent(QStringList paths, const QString& path);

} // namespace nobrel::image
