// Arbitrary files into the .tlm reader: whatever the block size, the reader
// gives the same counts and samples as the file cut at its line ends with
// every piece parsed alone, and every sample it takes is one the rules allow.
// So that short inputs reach lines as long as the reader's window and longer,
// the byte 0xFF followed by a count n and a byte c stands for c repeated 64 n
// times, and 0xFE n c for c repeated n times (up to some three windows in all,
// so that each run stays short).
#include "log_clock.h"
#include "tlm_reader.h"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace nobrel::history;

namespace {

struct Result {
    TlmReadStats stats;
    std::vector<TlmSample> samples;
};

Result Read(const QByteArray& bytes, qsizetype nReadSize)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    Result r;
    r.stats = ReadTlm(
        buffer, [&](const TlmSample& s) { r.samples.push_back(s); }, nullptr, nReadSize);
    return r;
}

Result LineByLine(const QByteArray& bytes)
{
    Result r;
    qsizetype pos = 0;
    for (std::int64_t line = 1; pos < bytes.size(); ++line) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        const QByteArrayView piece = QByteArrayView(bytes).sliced(pos, (nl < 0 ? bytes.size() : nl) - pos);
        const TlmLine parsed = ParseTlmLine(piece);
        // A last piece without its line end was cut off, unless its window is blank.
        const QByteArrayView window = piece.first(std::min(piece.size(), kTlmWindow));
        const bool blank = std::all_of(window.begin(), window.end(), [](char c) { return c == ' ' || c == '\t'; });
        const bool cut = nl < 0 && !blank;
        if (cut || parsed.kind == TlmLineKind::Damaged) {
            ++r.stats.nSkipped;
            if (r.stats.nFirstSkippedLine == 0)
                r.stats.nFirstSkippedLine = line;
        } else if (nl >= 0 && parsed.kind == TlmLineKind::Data) {
            ++r.stats.nSamples;
            r.samples.push_back(parsed.sample);
        } else if (nl >= 0 && parsed.kind == TlmLineKind::Header) {
            ++r.stats.nHeaders;
        }
        pos = nl < 0 ? bytes.size() : nl + 1;
    }
    return r;
}

bool Same(const Result& a, const Result& b)
{
    return a.stats.nSamples == b.stats.nSamples && a.stats.nHeaders == b.stats.nHeaders &&
           a.stats.nSkipped == b.stats.nSkipped && a.stats.nFirstSkippedLine == b.stats.nFirstSkippedLine &&
           a.samples == b.samples;
}

bool Allowed(const TlmSample& s)
{
    // Year 1 to 9999 and an hour column within 1000 hours of the day.
    const std::int64_t earliest = *UtcFromLogClock(1, 1, 1, -1000, 0, 0);
    const std::int64_t latest = *UtcFromLogClock(9999, 12, 31, 1000, 59, 60);
    const std::int32_t uptime = s.values[kUptime];
    return s.utc >= earliest && s.utc <= latest && (uptime == kNoValue || (uptime >= 0 && uptime < 87'000'000));
}

QByteArray Expanded(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes;
    for (std::size_t i = 0; i < size; ++i) {
        if ((data[i] == 0xFF || data[i] == 0xFE) && i + 2 < size && bytes.size() < 3 * kTlmWindow) {
            bytes.append((data[i] == 0xFF ? 64 : 1) * qsizetype{data[i + 1]}, static_cast<char>(data[i + 2]));
            i += 2;
        } else {
            bytes.append(static_cast<char>(data[i]));
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = Expanded(data, size);
    const Result whole = Read(bytes, bytes.size() + 1); // one block: a buffer no larger than the input
    // Blocks of a few bytes for short inputs; longer ones take longer blocks, so that a run stays short.
    const qsizetype small = size > 0 ? 1 + data[0] % (bytes.size() < 1024 ? 16 : 1024) : 1;
    for (qsizetype n : {small, kTlmWindow + 1})
        if (!Same(Read(bytes, n), whole))
            std::abort();
    if (!Same(LineByLine(bytes), whole))
        std::abort();
    for (const TlmSample& s : whole.samples)
        if (!Allowed(s))
            std::abort();
    return 0;
}
