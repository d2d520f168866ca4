/*
 * Loads and saves the raw geometry and the recent images as text entries, through the two
 * functions of SettingsAccess. Loading checks each geometry entry by itself, so one unusable value
 * does not cost the others. WithRecent only reorders a list; the caller has to pass the result to
 * SaveRecent to keep it.
 */
#include "image_settings.h"

#include "image_source.h"

namespace nobrel::image {

namespace {

qint64 ReadNumber(const SettingsAccess& settings, const QString& entry, qint64 nDefault, qint64 nMin, qint64 nMax)
{
    bool ok = false;
    const qint64 n = settings.read(entry, QString::number(nDefault)).trimmed().toLongLong(&ok);
    // A number out of range is replaced by the default, not clamped: a Width of 0 lies below the
    // minimum of 1 and reads as kDefaultWidth.
    return ok && n >= nMin && n <= nMax ? n : nDefault;
}

} // namespace

RawGeometry LoadGeometry(const SettingsAccess& settings)
{
    RawGeometry g;
    g.width = static_cast<int>(ReadNumber(settings, QStringLiteral("Width"), kDefaultWidth, 1, kMaxSide));
    g.offset = ReadNumber(settings, QStringLiteral("Offset"), 0, 0, kMaxFileBytes);
    g.format = ParseFormat(settings.read(QStringLiteral("PixelFormat"), FormatName(g.format)).trimmed())
                   .value_or(PixelFormat::Grey8);
    g.order = ParseOrder(settings.read(QStringLiteral("ByteOrder"), OrderName(g.order)).trimmed())
                  .value_or(ByteOrder::Little);
    return g;
}

void SaveGeometry(const SettingsAccess& settings, const RawGeometry& geometry)
{
    settings.write(QStringLiteral("Width"), QString::number(geometry.width));
    settings.write(QStringLiteral("PixelFormat"), FormatName(geometry.format));
    settings.write(QStringLiteral("ByteOrder"), OrderName(geometry.order));
    settings.write(QStringLiteral("Offset"), QString::number(geometry.offset));
}

QStringList LoadRecent(const SettingsAccess& settings)
{
    QStringList paths;
    for (int i = 1; i <= kRecentImages; ++i) {
        const QString path = settings.read(QStringLiteral("Recent%1").arg(i), QString());
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    return paths;
}

void SaveRecent(const SettingsAccess& settings, const QStringList& paths)
{
    // All four entries are written even for a shorter list, so that older paths do not linger:
    // with two paths, Recent3 and Recent4 become empty, and LoadRecent skips them.
    for (int i = 1; i <= kRecentImages; ++i)
        settings.write(QStringLiteral("Recent%1").arg(i), i <= paths.size() ? paths[i - 1] : QString());
}

QStringList WithRecent(QStringList paths, const QString& path)
{
    // Removed before it is put in front, as removeAll would otherwise take the new entry too.
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kRecentImages)
        paths.removeLast();
    return paths;
}

} // namespace nobrel::image
