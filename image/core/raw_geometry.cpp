/*
 * Works out bytes per pixel and rows from a layout, and turns formats and byte orders into names
 * and back, the parsers comparing with what the name functions return so that each spelling stands
 * in one place.
 */
#include "raw_geometry.h"

namespace nobrel::image {

int RawGeometry::BytesPerPixel() const
{
    switch (format) {
    case PixelFormat::Grey8:
        return 1;
    case PixelFormat::Grey16:
        return 2;
    case PixelFormat::Rgb24:
        return 3;
    }
    return 1;
}

qint64 RawGeometry::Rows(qint64 nBytes) const
{
    const qint64 nRow = qint64{width} * BytesPerPixel();
    const qint64 nData = nBytes - offset;
    // A width below 1 must leave before the division, where it would give a zero or negative row
    // size.
    if (width < 1 || nData <= 0)
        return 0;
    // Rounds up: width 704 in Grey8 with 1000 bytes after the offset gives 1703 / 704 = 2 rows.
    return (nData + nRow - 1) / nRow;
}

QString FormatName(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Grey8:
        return QStringLiteral("Grey8");
    case PixelFormat::Grey16:
        return QStringLiteral("Grey16");
    case PixelFormat::Rgb24:
        return QStringLiteral("RGB24");
    }
    return {};
}

std::optional<PixelFormat> ParseFormat(const QString& name)
{
    for (PixelFormat f : {PixelFormat::Grey8, PixelFormat::Grey16, PixelFormat::Rgb24})
        if (name == FormatName(f))
            return f;
    return std::nullopt;
}

QString OrderName(ByteOrder order)
{
    return order == ByteOrder::Big ? QStringLiteral("Big") : QStringLiteral("Little");
}

std::optional<ByteOrder> ParseOrder(const QString& name)
{
    if (name == OrderName(ByteOrder::Little))
        return ByteOrder::Little;
    if (name == OrderName(ByteOrder::Big))
        return ByteOrder::Big;
    return std::nullopt;
}

} // namespace nobrel::image
