// PNG through libpng's progressive reader, which keeps every row it could
// decode when the file is cut short or damaged further on.
#include "decoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace nobrel::image {

namespace {

// Deflate fills at most 1032 bytes from each one.
constexpr qint64 kDeflateFill = 1032;
// Text, colour profiles and the like: no chunk of a picture's file needs more.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// Shared by the callbacks through libpng's progressive pointer and owned by DecodePng, outside the
// frames that an error jumps over. The jump runs no destructors, so what needs one, the image and
// the refusal text, is kept here and not in a callback's locals.
struct PngState {
    qint64 nFileBytes = 0;
    QString refusal; // why the picture was not decoded
    QImage image;
    int nRowsDone = 0; // rows of the last pass seen, in order
    bool bInterlaced = false;
    bool bEnded = false;
};

QImage::Format OutputFormat(png_structp png, png_infop info)
{
    const int nColour = png_get_color_type(png, info);
    const int nDepth = png_get_bit_depth(png, info);
    // A tRNS chunk counts as alpha because png_set_expand turns it into a full alpha channel.
    // Without this test the rows would carry one channel more than the chosen format holds.
    const bool bAlpha = (nColour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (nColour == PNG_COLOR_TYPE_GRAY && !bAlpha)
        return nDepth == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    // Grey with alpha also ends up as RGBA8888, and colour of 16 bits a channel as 8 bits; OnInfo
    // sets the matching transforms.
    return bAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
}

void OnInfo(png_structp png, png_infop info)
{
    auto* pState = static_cast<PngState*>(png_get_progressive_ptr(png));
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width > png_uint_32(kMaxSide) || height > png_uint_32(kMaxSide)) {
        pState->refusal = QStringLiteral("The PNG is larger than %1 pixels a side.").arg(kMaxSide);
        png_error(png, "too large");
    }
    const QImage::Format format = OutputFormat(png, info);
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    // Worked out before the image is allocated, from the bytes of the output format: 2 for
    // Grayscale16, 3 for RGB888, 4 for RGBA8888. The text must be stored before png_error, which
    // does not return.
    pState->refusal = SizeRefusal(FileKind::Png, size, QImage::toPixelFormat(format).bitsPerPixel() / 8,
                                  pState->nFileBytes, kDeflateFill);
    if (!pState->refusal.isEmpty())
        png_error(png, "too large");
    png_set_expand(png); // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    // Only plain 16-bit grey keeps its depth. PNG stores the high byte first while Grayscale16
    // uses the machine's own order, hence the swap on little-endian machines.
    if (format != QImage::Format_Grayscale16)
        png_set_strip_16(png);
    else if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(png);
    if (format == QImage::Format_RGB888 || format == QImage::Format_RGBA8888)
        png_set_gray_to_rgb(png);
    // Returns 7 for Adam7 files and 1 for the rest. It has to be called before
    // png_read_update_info, which settles the transforms and the row size checked below.
    pState->bInterlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    pState->image = QImage(size, format);
    if (pState->image.isNull())
        png_error(png, "out of memory");
    // A new QImage holds uninitialised memory; rows the file never reaches must read as zero.
    pState->image.fill(0);
    // OnRow writes a whole libpng row into a scan line. Should the transforms and OutputFormat
    // ever disagree, this stops the write from running past the line.
    if (png_get_rowbytes(png, info) > size_t(pState->image.bytesPerLine()))
        png_error(png, "unexpected row size");
}

void OnRow(png_structp png, png_bytep pRow, png_uint_32 nRow, int nPass)
{
    auto* pState = static_cast<PngState*>(png_get_progressive_ptr(png));
    // libpng passes a null row when an interlaced pass brings nothing new for it; what earlier
    // passes left there stays.
    if (!pRow || nRow >= png_uint_32(pState->image.height()))
        return;
    png_progressive_combine_row(png, pState->image.scanLine(static_cast<int>(nRow)), pRow);
    // Passes count from 0, so an interlaced file adds to the count only in its seventh and last
    // pass.
    if (!pState->bInterlaced || nPass == 6)
        pState->nRowsDone = static_cast<int>(nRow) + 1;
}

void OnEnd(png_structp png, png_infop)
{
    static_cast<PngState*>(png_get_progressive_ptr(png))->bEnded = true;
}

void OnWarning(png_structp, png_const_charp) {}

// The note says what went wrong, not libpng on the standard error.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return. The jump lands at the setjmp in Feed,
    // which then returns false.
    png_longjmp(png, 1);
}

// Only plain data lives in this frame, as setjmp asks.
bool Feed(png_structp png, png_infop info, const QByteArray& bytes)
{
    // Zero on the direct call, 1 when OnError jumps back. The jump target must be set in this
    // frame before any data is processed.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.constData())),
                     static_cast<size_t>(bytes.size()));
    return true;
}

} // namespace

// All bytes go in with one call to Feed, and the callbacks fill the state meanwhile. False from
// Feed means damaged; true without OnEnd having run means the data simply stopped, so the file is
// cut short.
Picture DecodePng(const QByteArray& bytes)
{
    Picture picture;
    PngState state;
    state.nFileBytes = bytes.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached when png itself is null, which libpng accepts here.
        png_destroy_read_struct(&png, nullptr, nullptr);
        picture.note = QStringLiteral("The PNG decoder could not start.");
        return picture;
    }
    png_set_progressive_read_fn(png, &state, OnInfo, OnRow, OnEnd);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    const bool bClean = Feed(png, info, bytes);
    png_destroy_read_struct(&png, &info, nullptr);
    picture.image = state.image;
    const int nHeight = picture.image.height();
    // The refusal is tested first, because a refused picture has a null image too and would
    // otherwise be reported as damaged.
    if (!state.refusal.isEmpty())
        picture.note = state.refusal;
    else if (picture.image.isNull())
        picture.note = QStringLiteral("The PNG is damaged or cut short before its first row.");
    else if (!state.bEnded && state.bInterlaced)
        picture.note = QStringLiteral("The PNG is %1: shown as far as its interlaced passes went.")
                           .arg(bClean ? QStringLiteral("cut short") : QStringLiteral("damaged"));
    else if (!state.bEnded && state.nRowsDone < nHeight)
        picture.note = QStringLiteral("The PNG is %1: %2 of %3 rows.")
                           .arg(bClean ? QStringLiteral("cut short") : QStringLiteral("damaged"))
                           .arg(state.nRowsDone)
                           .arg(nHeight);
    // Rows arrive from the top, so with 40 of 100 done the gap runs from row 40 to the bottom. An
    // interlaced file gets no gap: its passes each run over the whole height, so what is lacking
    // is no single run of rows.
    if (!state.bEnded && !state.bInterlaced && !picture.image.isNull())
        AddRowGap(picture, state.nRowsDone, nHeight);
    return picture;
}

} // namespace nobrel::image
