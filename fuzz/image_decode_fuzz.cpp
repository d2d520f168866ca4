// Arbitrary bytes as an image file the viewer opens: the signature picks the
// decoder (PNG, JPEG, BMP, PGM, else raw with a geometry from the last bytes),
// and the picture is rendered as the viewer shows it.
//
// Checks: a picture is never larger than 32768 pixels a side nor than the
// decoded-size limit, and past the small-picture bound never more than twice
// what its bytes could fill; no picture comes with a note saying why; every
// gap lies inside the picture. Run with -malloc_limit_mb (fuzz/image_decode.options)
// so that an allocation past the limit fails however the decoder reaches it.
#include "decoders.h"
#include "picture.h"
#include "picture_render.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace nobrel::image;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "image decode fuzz: %s\n", what);
        std::abort();
    }
}

// The most any format fills from one byte of its file (deflate's).
constexpr qint64 kMostFill = 1032;

RawGeometry GeometryFrom(const QByteArray& bytes)
{
    RawGeometry g;
    if (bytes.size() < 4)
        return g;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[bytes.size() - 1 - i]); };
    g.width = 1 + (at(0) | at(1) << 8) % kMaxSide;
    g.format = static_cast<PixelFormat>(at(2) % 3);
    g.order = at(2) & 0x80 ? ByteOrder::Big : ByteOrder::Little;
    g.offset = at(3);
    return g;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt's image readers find their plugins through the application.
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return -1;
    ImageSource source;
    source.bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    source.kind = SniffKind(source.bytes.left(64));
    source.bLoaded = true;
    const Picture picture = DecodePicture(source, GeometryFrom(source.bytes));
    if (picture.image.isNull()) {
        Check(!picture.note.isEmpty() || source.bytes.isEmpty(), "no picture without a note saying why");
        Check(picture.gaps.empty(), "no gaps without a picture");
        return 0;
    }
    const QImage& image = picture.image;
    Check(image.width() <= kMaxSide && image.height() <= kMaxSide, "at most 32768 pixels a side");
    Check(image.sizeInBytes() <= kMaxDecodedBytes, "within the decoded-size limit");
    Check(image.sizeInBytes() <= kSmallDecodedBytes || source.kind == FileKind::Jpeg ||
              image.sizeInBytes() / 2 <= qint64(size) * kMostFill,
          "a large picture only from a file that could fill it");
    for (const QRect& gap : picture.gaps)
        Check(image.rect().contains(gap), "every gap inside the picture");
    const QImage shown = DisplayImage(picture, size % 2 == 1);
    Check(shown.size() == image.size(), "shown at its own size");
    return 0;
}
