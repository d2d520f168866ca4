/*
 * Turns the text of an elements setting into a typed source and gets orbital elements from it
 * without touching the network. Both routes of ElementsFromSource end in ReadElementsFile: a file
 * source directly, a URL through the cache that WriteElementsCache fills. Failures travel as
 * sentences in the results, so a parsing error stays in the source until ElementsFromSource
 * reports it.
 */
#include "elements_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace nobrel::orbit {

ElementsSource ParseElementsSource(const QString& text)
{
    ElementsSource source;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return source;
    // The lower-case copy serves the prefix test alone; the path and URL keep their case, since
    // file names can depend on it.
    const QString lower = trimmed.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        source.kind = SourceKind::File;
        source.path = trimmed;
        return source;
    }
    source.kind = SourceKind::Url;
    // StrictMode rejects malformed text, where QUrl's default mode would try to repair it.
    source.url = QUrl(trimmed, QUrl::StrictMode);
    if (!source.url.isValid() || source.url.host().isEmpty())
        source.error =
            QStringLiteral("The elements address \"%1\" is no usable http:// or https:// address.").arg(trimmed);
    return source;
}

ElementsResult ReadElementsFile(const QString& path, qint64 wantedCatalogue)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {std::nullopt, QStringLiteral("The elements file %1 does not exist.").arg(path)};
    // Checked before opening, since opening something like a named pipe could block.
    if (!info.isFile())
        return {std::nullopt, QStringLiteral("The elements file %1 is not a regular file.").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The elements file %1 cannot be read: %2.").arg(path, file.errorString())};
    // Asking for one byte past the limit exposes an oversized file without loading it whole:
    // 1048576 bytes pass, 1048577 are refused.
    const QByteArray text = file.read(kMaxElementsBytes + 1);
    if (text.size() > kMaxElementsBytes)
        return {std::nullopt, QStringLiteral("The elements file %1 is larger than 1 MiB.").arg(path)};
    ElementsResult result = ReadElements(text, wantedCatalogue);
    if (!result.elements)
        result.error = QStringLiteral("%1: %2").arg(path, result.error);
    return result;
}

ElementsResult ElementsFromSource(const ElementsSource& source, qint64 wantedCatalogue)
{
    // Must precede the switch, or a bad URL would quietly be answered from the cache.
    if (!source.error.isEmpty())
        return {std::nullopt, source.error};
    switch (source.kind) {
    case SourceKind::None:
        return {std::nullopt, QStringLiteral("No elements source is set.")};
    case SourceKind::File:
        return ReadElementsFile(source.path, wantedCatalogue);
    case SourceKind::Url:
        return ReadElementsCache(wantedCatalogue);
    }
    return {};
}

QString ElementsCachePath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/TAVRIK-1/Nobrel/elements.tle");
}

QString WriteElementsCache(const Elements& elements)
{
    const QString path = ElementsCachePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The folder of %1 cannot be made.").arg(path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure leaves
    // the former cache in place.
    QSaveFile file(path);
    QByteArray text;
    if (!elements.name.isEmpty())
        text += elements.name.toLatin1() + '\n';
    text += elements.line1 + '\n' + elements.line2 + '\n';
    // The order matters: a short write stops before commit, and the unfinished file is then
    // dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QStringLiteral("The elements cache %1 cannot be written: %2.").arg(path, file.errorString());
    return {};
}

ElementsResult ReadElementsCache(qint64 wantedCatalogue)
{
    const QString path = ElementsCachePath();
    // Tested here so that a cache not yet written gets its own message instead of
    // ReadElementsFile's missing file.
    if (!QFileInfo::exists(path))
        return {std::nullopt, QStringLiteral("No elements have been fetched yet.")};
    return ReadElementsFile(path, wantedCatalogue);
}

} // namespace nobrel::orbit
