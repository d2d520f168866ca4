/*
 * Builds PNG, PGM and BMP files as bytes in memory, without an image library, so that a header can
 * claim any size whatever data follows. Both PNG makers go through Png, which frames each part
 * with its length and CRC; ZeroPng first has ZeroStream write the compressed rows through a
 * BitWriter. The functions share no state.
 */
#include "hostile_images.h"

#include <QtEndian>

#include <cstdint>

namespace hostile {

namespace {

std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        // 0 minus the low bit is all ones or zero, so the polynomial is applied just when that bit
        // is set, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray Be32(std::uint32_t n)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(n, bytes.data());
    return bytes;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    // The length counts the data alone, while the CRC covers the type as well. An empty IEND
    // therefore has length 0 and CRC 0xae426082.
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(Crc32(body));
}

QByteArray Png(const PngHeader& h, const QByteArray& idat)
{
    QByteArray ihdr = Be32(static_cast<std::uint32_t>(h.width)) + Be32(static_cast<std::uint32_t>(h.height));
    ihdr += static_cast<char>(h.bitDepth);
    ihdr += static_cast<char>(h.colourType);
    ihdr += QByteArray(2, '\0'); // deflate, adaptive filtering
    ihdr += static_cast<char>(h.interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", {});
}

// Deflate's bits, least significant first; Huffman codes go in most significant bit first.
class BitWriter {
public:
    void Bits(std::uint32_t value, int n)
    {
        for (int i = 0; i < n; ++i)
            Bit((value >> i) & 1u);
    }
    void Code(std::uint32_t code, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            Bit((code >> i) & 1u);
    }
    // Fills the last byte up with zero bits. Call it once, after the last code, as it doesn't
    // reset the pending bits.
    QByteArray Done()
    {
        if (m_nBits)
            m_bytes += static_cast<char>(m_nByte);
        return m_bytes;
    }

private:
    void Bit(std::uint32_t b)
    {
        m_nByte |= b << m_nBits;
        if (++m_nBits == 8) {
            m_bytes += static_cast<char>(m_nByte);
            m_nByte = 0;
            m_nBits = 0;
        }
    }
    QByteArray m_bytes;
    std::uint32_t m_nByte = 0;
    int m_nBits = 0;
};

// A zlib stream of n zero bytes: one literal, then copies of 258 from one back.
QByteArray ZeroStream(qint64 n)
{
    BitWriter w;
    w.Bits(1, 1); // the last block
    w.Bits(1, 2); // fixed codes
    // In the fixed code, literals 0 to 143 start at 0x30, and length symbols 280 to 287 at 0xc0,
    // so 285 (length 258) is 0xc5.
    const std::uint32_t kLiteralZero = 0x30, kLength258 = 0xc5, kEnd = 0;
    w.Code(kLiteralZero, 8);
    qint64 nLeft = n - 1;
    // For n = 600, 599 bytes remain after the first literal: two copies give 516 and 83 literals
    // the rest.
    for (; nLeft >= 258; nLeft -= 258) {
        w.Code(kLength258, 8);
        w.Code(0, 5); // distance 1
    }
    for (; nLeft > 0; --nLeft)
        w.Code(kLiteralZero, 8);
    w.Code(kEnd, 7);
    // Over zeros Adler-32's low sum stays 1 and its high sum grows by 1 a byte.
    const std::uint32_t adler = static_cast<std::uint32_t>(n % 65521) << 16 | 1u;
    return QByteArray("\x78\x01", 2) + w.Done() + Be32(adler);
}

int BitsPerPixel(const PngHeader& h)
{
    const int nSamples = h.colourType == 6 ? 4 : h.colourType == 2 ? 3 : h.colourType == 4 ? 2 : 1;
    return nSamples * h.bitDepth;
}

} // namespace

QByteArray PngWithTinyData(const PngHeader& header)
{
    // The block isn't marked as last and stops inside a code, but the chunk's CRC is right, so the
    // cut shows only on inflating.
    return Png(header, QByteArray("\x78\x01\x62\x00", 4));
}

QByteArray ZeroPng(const PngHeader& header)
{
    // A filter byte, then the pixels rounded up to whole bytes: 100 RGBA pixels of 8 bits take
    // 401.
    const qint64 nRow = 1 + (qint64{header.width} * BitsPerPixel(header) + 7) / 8;
    // Interlacing is forced off because the size above counts plain rows.
    return Png({header.width, header.height, header.bitDepth, header.colourType, false},
               ZeroStream(nRow * header.height));
}

QByteArray Pgm(int width, int height, int maxValue, int nDataBytes)
{
    return QByteArray("P5\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n' +
           QByteArray::number(maxValue) + '\n' + QByteArray(nDataBytes, '\x55');
}

QByteArray BmpHeader(int width, int height)
{
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Pixels would start at 54, after the 14-byte file header and the 40-byte info header.
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(32, bytes.data() + 28);
    qToLittleEndian<quint32>(qint64{width} * height * 4 + 54, bytes.data() + 2);
    return bytes;
}

} // namespace hostile
