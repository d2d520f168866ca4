// How the bytes of a raw image file are laid out as pixels.
#pragma once

#include <QString>

#include <optional>

namespace nobrel::image {

// Neither side of a picture is allowed past this, whatever a file claims.
inline constexpr int kMaxSide = 32768;
inline constexpr int kDefaultWidth = 704;

enum class PixelFormat { Grey8, Grey16, Rgb24 };
enum class ByteOrder { Little, Big }; // of 16-bit grey

struct RawGeometry {
    int width = kDefaultWidth;
    PixelFormat format = PixelFormat::Grey8;
    ByteOrder order = ByteOrder::Little;
    qint64 offset = 0; // bytes skipped at the start

    int BytesPerPixel() const;
    // Rows that nBytes fill, a last partial row counted.
    qint64 Rows(qint64 nBytes) const;
    bool operator==(const RawGeometry&) const = default;
};

// The names kept in the settings ("Grey8", "Grey16", "RGB24"; "Little", "Big").
QString FormatName(PixelFormat format);
std::optional<PixelFormat> ParseFormat(const QString& name);
QString OrderName(ByteOrder order);
std::optional<ByteOrder> ParseOrder(const QString& name);

} // namespace nobrel::image
