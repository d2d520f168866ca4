// Where the elements come from: the source as the settings give it (a file
// path, or an http:// or https:// URL), reading a file, and the cache that
// keeps the last good fetched set at
// $XDG_DATA_HOME/TAVRIK-1/Nobrel/elements.tle (~/.local/share when unset).
#pragma once

#include "elements.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace nobrel::orbit {

inline constexpr qint64 kMaxElementsBytes = 1024 * 1024;

enum class SourceKind { None, File, Url };

struct ElementsSource {
    SourceKind kind = SourceKind::None;
    QString path;  // a file's
    QUrl url;      // a URL's
    QString error; // an http(s) source that is no usable URL
};

// Blank is no source; text starting with http:// or https:// (any case) a URL; anything else a file path.
ElementsSource ParseElementsSource(const QString& text);

// The set with that number from a regular file of at most kMaxElementsBytes.
ElementsResult ReadElementsFile(const QString& path, qint64 wantedCatalogue);

// What a source gives without the network: a file's set, or for a URL the
// last good fetched set in the cache.
ElementsResult ElementsFromSource(const ElementsSource& source, qint64 wantedCatalogue);

QString ElementsCachePath();
// Replaces the cache whole with the set (name line, then its two lines); the reason when it cannot, else empty.
QString WriteElementsCache(const Elements& elements);
ElementsResult ReadElementsCache(qint64 wantedCatalogue);

} // namespace nobrel::orbit
