// PGM, binary (P5) and plain (P2), 8 or 16 bits, read as far as the data goes.
#include "decoders.h"

#include <cctype>

namespace nobrel::image {

namespace {

// Walks the bytes once from front to back; header and plain samples come from the same Number
// calls, so the order of the calls decides what each number means. It keeps a reference, so the
// bytes must outlive it.
class PgmReader {
public:
    explicit PgmReader(const QByteArray& bytes) : m_bytes(bytes) {}

    // The next whitespace-separated number of the header or of plain data.
    std::optional<qint64> Number()
    {
        SkipSpace();
        qint64 n = 0;
        int nDigits = 0;
        // Stops at the first byte that is no digit without consuming it: "12a" gives 12, and the
        // next call gives nothing.
        for (; m_nPos < m_bytes.size() && std::isdigit(uchar(m_bytes[m_nPos])); ++m_nPos, ++nDigits) {
            n = n * 10 + (m_bytes[m_nPos] - '0');
            // Checked after every digit, so n cannot overflow however long the run of digits is.
            if (n > 1'000'000'000)
                return std::nullopt;
        }
        // A number cut by the end of the file is no number.
        if (nDigits == 0 || m_nPos >= m_bytes.size())
            return nDigits && m_bPlainTail ? std::optional<qint64>(n) : std::nullopt;
        return n;
    }
    // After the header: exactly one whitespace byte, then the binary samples.
    bool StartBinary()
    {
        // Only one byte is skipped, since the first sample may itself have the value of a space or
        // a newline.
        if (m_nPos >= m_bytes.size() || !std::isspace(uchar(m_bytes[m_nPos])))
            return false;
        ++m_nPos;
        return true;
    }
    qint64 Pos() const { return m_nPos; }
    // Plain data may end right after its last digit. In the header such a number is refused, as
    // more digits may have been cut off.
    void AllowNumberAtEnd() { m_bPlainTail = true; }

private:
    void SkipSpace()
    {
        while (m_nPos < m_bytes.size()) {
            // A comment runs to the end of its line; the newline itself is then skipped as
            // whitespace on the next round.
            if (m_bytes[m_nPos] == '#') {
                while (m_nPos < m_bytes.size() && m_bytes[m_nPos] != '\n')
                    ++m_nPos;
            } else if (std::isspace(uchar(m_bytes[m_nPos]))) {
                ++m_nPos;
            } else {
                break;
            }
        }
    }

    const QByteArray& m_bytes;
    // Starts behind the two signature bytes, "P2" or "P5".
    qint64 m_nPos = 2;
    bool m_bPlainTail = false;
};

void SetSample(QImage& image, qint64 nIndex, int nValue)
{
    // Samples run row by row: at width 4, index 6 is column 2 of row 1.
    const int x = static_cast<int>(nIndex % image.width()), y = static_cast<int>(nIndex / image.width());
    if (image.format() == QImage::Format_Grayscale16)
        reinterpret_cast<quint16*>(image.scanLine(y))[x] = static_cast<quint16>(nValue);
    else
        image.scanLine(y)[x] = static_cast<uchar>(nValue);
}

// Samples read, up to the first that is missing or out of range.
qint64 ReadSamples(QImage& image, PgmReader& reader, const QByteArray& bytes, bool bPlain, int nMax)
{
    const qint64 nCount = qint64{image.width()} * image.height();
    const int nWide = nMax > 255 ? 2 : 1;
    if (bPlain)
        reader.AllowNumberAtEnd();
    else if (!reader.StartBinary())
        return 0;
    const qint64 nStart = reader.Pos();
    for (qint64 i = 0; i < nCount; ++i) {
        int nValue = 0;
        if (bPlain) {
            const std::optional<qint64> n = reader.Number();
            if (!n || *n > nMax)
                return i;
            nValue = static_cast<int>(*n);
        } else {
            const qint64 nAt = nStart + i * nWide;
            // A two-byte sample with only its first byte in the file counts as missing.
            if (nAt + nWide > bytes.size())
                return i;
            // Two-byte samples have the high byte first: 1 then 2 gives 258.
            nValue = nWide == 1 ? uchar(bytes[nAt]) : uchar(bytes[nAt]) << 8 | uchar(bytes[nAt + 1]);
        }
        SetSample(image, i, nValue);
    }
    return nCount;
}

} // namespace

Picture DecodePgm(const QByteArray& bytes)
{
    Picture picture;
    PgmReader reader(bytes);
    const bool bPlain = bytes.startsWith("P2");
    // The declarators are evaluated from left to right, which matches the header's order of width,
    // height and maximum.
    const auto width = reader.Number(), height = reader.Number(), maxValue = reader.Number();
    if (!width || !height || !maxValue || *width < 1 || *height < 1 || *maxValue < 1 || *maxValue > 65535) {
        picture.note = QStringLiteral("The PGM header is damaged or cut short.");
        return picture;
    }
    // Checked before the narrowing to int below, and it also keeps the product of the sides small
    // enough for qint64.
    if (*width > kMaxSide || *height > kMaxSide) {
        picture.note = QStringLiteral("The PGM claims %1 x %2 pixels, more than is shown.").arg(*width).arg(*height);
        return picture;
    }
    const QSize size(static_cast<int>(*width), static_cast<int>(*height));
    // A binary sample takes its own size in the file, a plain one more.
    picture.note = SizeRefusal(FileKind::Pgm, size, *maxValue > 255 ? 2 : 1, bytes.size(), 1);
    if (!picture.note.isEmpty())
        return picture;
    picture.image = QImage(size, *maxValue > 255 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    if (picture.image.isNull()) {
        picture.note = QStringLiteral("Not enough memory for %1 x %2 pixels.").arg(size.width()).arg(size.height());
        return picture;
    }
    // Samples that are never read stay black.
    picture.image.fill(0);
    // Recorded only when the maximum differs from both full ranges, 255 and 65535; a maximum of
    // 1023, for example, is kept.
    if (*maxValue != 255 && *maxValue != 65535)
        picture.nMaxValue = static_cast<int>(*maxValue);
    const qint64 nRead = ReadSamples(picture.image, reader, bytes, bPlain, static_cast<int>(*maxValue));
    const qint64 nCount = *width * *height;
    if (nRead < nCount) {
        const int nFullRows = static_cast<int>(nRead / *width);
        // The gap begins at the first unread sample. With width 10 and 23 samples read, it covers
        // columns 3 to 9 of row 2, and AddRowGap adds the rows from 3 on. With 20 read, the whole
        // of row 2 is covered.
        picture.gaps.emplace_back(static_cast<int>(nRead % *width), nFullRows,
                                  static_cast<int>(*width - nRead % *width), 1);
        AddRowGap(picture, nFullRows + 1, static_cast<int>(*height));
        picture.note = QStringLiteral("The PGM is cut short: %1 of %2 rows.").arg(nFullRows).arg(*height);
    }
    return picture;
}

} // namespace nobrel::image
