/*
 * Encodes the bytes of a source as a PNG in memory and hands the finished image to WritePngFile,
 * so a failed encoding does not touch the path. WriteRawPng clamps the geometry, builds the text
 * chunks and sizes the row buffer; Encode then drives libpng, with FillRow preparing each row and
 * Append collecting the output. Encoding is the state they share, owned by WriteRawPng so that it
 * outlives a jump out of libpng.
 */
#include "raw_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace nobrel::image {

namespace {

struct PngText {
    QByteArray key, value;
    bool bUtf8 = false; // an international text chunk: value is not Latin-1
};

struct Encoding {
    QByteArray out;
    std::vector<png_byte> row;
};

void Append(png_structp png, png_bytep data, png_size_t n)
{
    auto* pEncoding = static_cast<Encoding*>(png_get_io_ptr(png));
    pEncoding->out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
}

void Flush(png_structp) {}

// Picks the encoding by content: U+00E9 fits Latin-1 as one byte, while a single character such as
// U+0141 sends the whole value as UTF-8.
PngText Text(const char* key, const QString& value)
{
    const bool bLatin1 = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 256; });
    return {key, bLatin1 ? value.toLatin1() : value.toUtf8(), !bLatin1};
}

std::vector<PngText> TextChunks(const ImageSource& source)
{
    std::vector<PngText> texts;
    const DownloadInfo& info = source.info;
    // Tests whether a number is present, not its value, so image 0 still gets its chunk.
    if (info.image)
        texts.push_back(Text(kPngImageNumber, QString::number(*info.image)));
    if (info.utc.isValid())
        texts.push_back(Text(kPngDownloadTime, info.utc.toUTC().toString(Qt::ISODate)));
    if (!info.callsign.isEmpty())
        texts.push_back(Text(kPngCallsign, info.callsign));
    if (source.bMapped)
        texts.push_back(Text(kPngBlocks, source.BlocksText()));
    texts.push_back(Text("Software", QStringLiteral("Nobrel")));
    return texts;
}

// Row y of the picture in PNG's order (16-bit big-endian); past the data, zeros.
void FillRow(Encoding& e, const QByteArray& bytes, const RawGeometry& g, int y)
{
    const qint64 nRow = qint64{g.width} * g.BytesPerPixel();
    const qint64 nStart = g.offset + y * nRow;
    // With 704 Grey8 pixels a row, no offset and 1000 bytes, row 1 starts at 704 and has 296; a
    // row past the end gives a negative difference, clamped to 0.
    const qint64 nHave = std::clamp<qint64>(bytes.size() - nStart, 0, nRow);
    // The buffer is reused, so without this a short row would end in the tail of the row before.
    std::fill(e.row.begin(), e.row.end(), png_byte{0});
    if (nHave > 0)
        std::memcpy(e.row.data(), bytes.constData() + nStart, static_cast<std::size_t>(nHave));
    // Little-endian 0x1234 lies as 34 12 and becomes 12 34.
    if (g.format == PixelFormat::Grey16 && g.order == ByteOrder::Little)
        for (std::size_t x = 0; x + 1 < e.row.size(); x += 2)
            std::swap(e.row[x], e.row[x + 1]);
}

int ColourType(PixelFormat format)
{
    return format == PixelFormat::Rgb24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
}

// Only plain data lives across the jump back from libpng's error handler.
bool Encode(Encoding& e, const QByteArray& bytes, const RawGeometry& g, int nHeight, std::vector<png_text>& texts)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng errors land here through longjmp; png and info are set before setjmp and not changed
    // until they are destroyed, so both can still be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &e, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(g.width), static_cast<png_uint_32>(nHeight),
                 g.format == PixelFormat::Grey16 ? 16 : 8, ColourType(g.format), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    for (int y = 0; y < nHeight; ++y) {
        FillRow(e, bytes, g, y);
        png_write_row(png, e.row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WriteRawPng(const ImageSource& source, const RawGeometry& geometry, const QString& path, QString* pError,
                 const ExportGuard& guard)
{
    auto fail = [pError](const QString& reason) {
        if (pError)
            *pError = reason;
        return false;
    };
    RawGeometry g = geometry;
    g.width = std::clamp(g.width, 1, kMaxSide);
    g.offset = std::max<qint64>(0, g.offset);
    // Caps the height, so data beyond kMaxSide rows is left out and the cast to int below cannot
    // overflow.
    const qint64 nRows = std::min<qint64>(g.Rows(source.bytes.size()), kMaxSide);
    if (nRows == 0)
        return fail(QStringLiteral("there is no picture to export"));
    const std::vector<PngText> chunks = TextChunks(source);
    std::vector<png_text> texts(chunks.size());
    // The png_text entries only point into chunks, which must stay alive and unchanged until
    // Encode returns.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        texts[i].compression = chunks[i].bUtf8 ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(chunks[i].key.constData());
        texts[i].text = const_cast<char*>(chunks[i].value.constData());
        if (chunks[i].bUtf8)
            texts[i].itxt_length = static_cast<png_size_t>(chunks[i].value.size());
        else
            texts[i].text_length = static_cast<png_size_t>(chunks[i].value.size());
    }
    Encoding e;
    e.row.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.BytesPerPixel()));
    if (!Encode(e, source.bytes, g, static_cast<int>(nRows), texts))
        return fail(QStringLiteral("the PNG could not be encoded"));
    return WritePngFile(e.out, path, guard, pError);
}

} // namespace nobrel::image
