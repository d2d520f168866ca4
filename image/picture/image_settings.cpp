/*
 * Loads and saves the viewer's settings as text entries in one section of the profile store. Load
 * passes each geometry value through a parser or a range check and falls back to a default, so its
 * callers get usable values from a damaged store. Geometry and recent paths are written
 * separately, and Save does both.
 */
#include "image_settings.h"

#include "image_source.h"

#include "profile.h"

namespace nobrel::image {

namespace {

constexpr const char* kSection = "Image";
constexpr const char* kWidth = "Width";
constexpr const char* kPixelFormat = "PixelFormat";
constexpr const char* kByteOrder = "ByteOrder";
constexpr const char* kOffset = "Offset";

CString RecentEntry(int i)
{
    return CString(("Recent" + std::to_string(i)).c_str());
}

QString Read(CProfileStore& store, const char* pszEntry, const QString& fallback = {})
{
    const CString value = store.GetProfileString(kSection, pszEntry, fallback.toUtf8().constData());
    return QString::fromUtf8(value.str()).trimmed();
}

void Write(CProfileStore& store, const char* pszEntry, const QString& value)
{
    store.WriteProfileString(kSection, pszEntry, value.toUtf8().constData());
}

// A value outside the range is replaced by the default, not moved to the nearest bound: a Width of
// 0 or "abc" gives nDefault.
qint64 ReadNumber(CProfileStore& store, const char* pszEntry, qint64 nDefault, qint64 nMin, qint64 nMax)
{
    bool ok = false;
    const qint64 n = Read(store, pszEntry, QString::number(nDefault)).toLongLong(&ok);
    return ok && n >= nMin && n <= nMax ? n : nDefault;
}

} // namespace

ImageSettings ImageSettings::Load(CProfileStore& store)
{
    ImageSettings s;
    RawGeometry& g = s.geometry;
    g.width = static_cast<int>(ReadNumber(store, kWidth, kDefaultWidth, 1, kMaxSide));
    g.offset = ReadNumber(store, kOffset, 0, 0, kMaxFileBytes);
    g.format = ParseFormat(Read(store, kPixelFormat, FormatName(g.format))).value_or(PixelFormat::Grey8);
    g.order = ParseOrder(Read(store, kByteOrder, OrderName(g.order))).value_or(ByteOrder::Little);
    // Empty entries and repeated paths are skipped, so the list closes up: Recent1 and Recent3
    // alone load as two neighbours.
    for (int i = 1; i <= kRecentImages; ++i) {
        // A path keeps its spaces: not trimmed.
        const QString path = QString::fromUtf8(store.GetProfileString(kSection, RecentEntry(i), "").str());
        if (!path.isEmpty() && !s.recent.contains(path))
            s.recent << path;
    }
    return s;
}

void ImageSettings::Save(CProfileStore& store) const
{
    SaveGeometry(store);
    SaveRecent(store);
}

void ImageSettings::SaveGeometry(CProfileStore& store) const
{
    Write(store, kWidth, QString::number(geometry.width));
    Write(store, kPixelFormat, FormatName(geometry.format));
    Write(store, kByteOrder, OrderName(geometry.order));
    Write(store, kOffset, QString::number(geometry.offset));
}

void ImageSettings::SaveRecent(CProfileStore& store) const
{
    // Every slot is written, unused ones as empty: with two paths, Recent3 and Recent4 are
    // blanked, or old paths would return at the next Load.
    for (int i = 1; i <= kRecentImages; ++i)
        Write(store, RecentEntry(i), i <= recent.size() ? recent[i - 1] : QString());
}

QStringList WithRecent(QStringList paths, const QString& path)
{
    // Removing before prepending moves a known path instead of doubling it: A, B, C, D with C
    // becomes C, A, B, D, while a new E gives E, A, B, C.
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kRecentImages)
        paths.removeLast();
    return paths;
}

} // namespace nobrel::image
