/*
 * Reads a telemetry log in blocks and turns its lines into samples and counts. ReadTlm looks for
 * line ends in BlockReader's buffer, has each line parsed, and gives the result to Counter, which
 * feeds the sink and the statistics. BlockReader moves the unread tail to the front before each
 * read, so a pointer into its buffer holds only until the next Refill. A line longer than its
 * window is judged by the window alone and then passed over, which bounds the memory whatever the
 * length of a line.
 */
#include "tlm_reader.h"

#include "log_clock.h"
#include "uptime_text.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace nobrel::history {

namespace {

// The columns as the table of quantities lays them out.
constexpr int kClockColumns = telemetry::kClockColumns;
constexpr int kFirstUptimeColumn = kClockColumns + kUptime; // counting from 0
constexpr int kColumnsBeforeCallSign = kFirstUptimeColumn + telemetry::kUptimeColumns;
constexpr int kMaxHourColumn = 1000;
constexpr int kMaxYear = 9999;
constexpr std::string_view kHeaderStart = "Month, Day, Year";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

const char* SkipSpaces(const char* p, const char* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    return p;
}

// A whole number, spaces around it, then its comma; p moves past the comma.
bool NumberColumn(const char*& p, const char* end, std::int32_t& n)
{
    p = SkipSpaces(p, end);
    // from_chars takes neither leading spaces nor a plus sign and reports a number beyond 32 bits
    // as an error, so each of these must be dealt with here or fails the column. "12 3," fails
    // too: after the number and its spaces the comma must follow.
    const auto [q, ec] = std::from_chars(p, end, n);
    if (ec != std::errc())
        return false;
    p = SkipSpaces(q, end);
    if (p == end || *p != ',')
        return false;
    ++p;
    return true;
}

// Text up to its comma, without the spaces around it; p moves past the comma.
bool TextColumn(const char*& p, const char* end, QByteArrayView& text)
{
    const auto* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
    if (!comma)
        return false;
    const char* b = SkipSpaces(p, comma);
    const char* e = comma;
    // A column of blanks only ends as an empty text and still succeeds; for an uptime piece that
    // means kNoValue, not a damaged line.
    while (e > b && IsSpace(e[-1]))
        --e;
    text = QByteArrayView(b, e - b);
    p = comma + 1;
    return true;
}

bool IsDigits(QByteArrayView s, qsizetype nMaxLength)
{
    // The length limit is what keeps DigitsValue from overflowing.
    if (s.isEmpty() || s.size() > nMaxLength)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no check of its own: the text must have passed IsDigits. Leading zeros do no harm, "042"
// gives 42.
std::int32_t DigitsValue(QByteArrayView s)
{
    std::int32_t n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// The order is month, day, year, hour, minute, second. Month and day are not tested here:
// ParseWindow drops the line when UtcFromLogClock finds no such date. The hour may lie far outside
// a day because the log adds the offset to it without a carry.
bool ClockInRange(const std::array<std::int32_t, kClockColumns>& c)
{
    return c[2] >= 1 && c[2] <= kMaxYear && c[3] >= -kMaxHourColumn && c[3] <= kMaxHourColumn && c[4] >= 0 &&
           c[4] <= 59 && c[5] >= 0 && c[5] <= 60;
}

// The line begins at `begin`; its columns are looked for before `window`,
// its callsign runs to `end`.
TlmLine ParseWindow(const char* begin, const char* window, const char* end)
{
    const char* first = SkipSpaces(begin, window);
    if (first == window)
        return {TlmLineKind::Blank, {}, {}};
    // The length is tested first, so that the comparison cannot read past the window.
    if (window - first >= static_cast<qsizetype>(kHeaderStart.size()) &&
        std::memcmp(first, kHeaderStart.data(), kHeaderStart.size()) == 0)
        return {TlmLineKind::Header, {}, {}};

    // A new line has the kind Damaged, as has each early return of {} below; only the last step
    // makes it Data.
    TlmLine line;
    const char* p = begin;
    std::array<std::int32_t, kClockColumns> clock{};
    for (std::int32_t& n : clock)
        if (!NumberColumn(p, window, n))
            return {};
    for (int q = 0; q < kUptime; ++q)
        if (!NumberColumn(p, window, line.sample.values[static_cast<std::size_t>(q)]))
            return {};
    std::array<QByteArrayView, kColumnsBeforeCallSign - kFirstUptimeColumn> uptime;
    for (QByteArrayView& piece : uptime)
        if (!TextColumn(p, window, piece))
            return {};
    if (!ClockInRange(clock))
        return {};
    const auto utc = UtcFromLogClock(clock[2], clock[0], clock[1], clock[3], clock[4], clock[5]);
    if (!utc)
        return {};
    line.sample.utc = *utc;
    line.sample.values[kUptime] = UptimeSeconds(uptime[0], uptime[1], uptime[2], uptime[3]);
    // Just one space after the last comma is taken as the separator; further ones belong to the
    // callsign.
    if (p < end && *p == ' ')
        ++p;
    line.callSign = QByteArrayView(p, end - p);
    line.kind = TlmLineKind::Data;
    return line;
}

// The blocks of a device, with the line that is being read kept whole as far
// as its window reaches.
class BlockReader {
public:
    // ReadTlm refills with at most kTlmWindow bytes left, or none, so a full block always fits
    // behind them. With a read size of 1 the buffer has 4097 + 4097 = 8194 bytes. Were there no
    // room, a read of 0 bytes would pass for the end of the file. m_nReadSize must stay declared
    // before m_buffer, whose size is worked out from it.
    BlockReader(QIODevice& device, JobControl* pControl, qsizetype nReadSize)
        : m_device(device), m_pControl(pControl), m_nReadSize(std::max<qsizetype>(nReadSize, 1)),
          m_buffer(static_cast<std::size_t>(std::max(m_nReadSize, kTlmWindow + 1) + kTlmWindow + 1))
    {
    }

    const char* Begin() const { return m_buffer.data() + m_nPos; }
    const char* End() const { return m_buffer.data() + m_nLength; }
    qsizetype Available() const { return m_nLength - m_nPos; }
    bool AtEnd() const { return m_bEnd; }
    void Consume(const char* p) { m_nPos = p - m_buffer.data(); }
    void Discard() { m_nPos = m_nLength; }

    // Keeps what is left and reads one block more; false at the end.
    bool Refill()
    {
        // The old and new places may overlap, hence memmove. Views of lines parsed earlier are no
        // longer valid after this.
        std::memmove(m_buffer.data(), Begin(), static_cast<std::size_t>(Available()));
        m_nLength -= m_nPos;
        m_nPos = 0;
        const qsizetype room = std::min(static_cast<qsizetype>(m_buffer.size()) - m_nLength, m_nReadSize);
        const qint64 n = m_device.read(m_buffer.data() + m_nLength, room);
        if (n <= 0) {
            m_bEnd = true; // the end, or a read error: keep what was read
            return false;
        }
        m_nLength += static_cast<qsizetype>(n);
        m_nRead += n;
        if (m_pControl)
            m_pControl->Report(m_nRead);
        return true;
    }

private:
    QIODevice& m_device;
    JobControl* m_pControl;
    qsizetype m_nReadSize;
    std::vector<char> m_buffer;
    qsizetype m_nPos = 0;
    qsizetype m_nLength = 0;
    std::int64_t m_nRead = 0;
    bool m_bEnd = false;
};

// Keeps the statistics and passes samples on. NextLine must come before the Take or Skip of the
// same line, or the first skipped line is numbered wrongly. It holds references, so the statistics
// and the sink must outlive it.
class Counter {
public:
    Counter(TlmReadStats& stats, const TlmSink& sink) : m_stats(stats), m_sink(sink) {}

    void NextLine() { ++m_nLine; }
    void Skip()
    {
        ++m_stats.nSkipped;
        if (m_stats.nFirstSkippedLine == 0)
            m_stats.nFirstSkippedLine = m_nLine;
    }
    void Take(const TlmLine& line)
    {
        switch (line.kind) {
        case TlmLineKind::Data:
            ++m_stats.nSamples;
            m_sink(line.sample);
            break;
        case TlmLineKind::Header:
            ++m_stats.nHeaders;
            break;
        case TlmLineKind::Blank:
            break;
        case TlmLineKind::Damaged:
            Skip();
            break;
        }
    }

private:
    TlmReadStats& m_stats;
    const TlmSink& m_sink;
    std::int64_t m_nLine = 0;
};

const char* FindLineEnd(const char* p, const char* end)
{
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
}

// Past the rest of a line longer than its window; false when the file ended first.
bool PassOverLine(BlockReader& in)
{
    // Drops block after block until one holds the line end, so the rest of the line is never
    // gathered in memory. When this returns false the buffer is empty.
    for (;;) {
        if (const char* nl = FindLineEnd(in.Begin(), in.End())) {
            in.Consume(nl + 1);
            return true;
        }
        in.Discard();
        if (!in.Refill())
            return false;
    }
}

} // namespace

std::int32_t UptimeSeconds(QByteArrayView days, QByteArrayView hours, QByteArrayView minutes, QByteArrayView seconds)
{
    // One bad piece makes the whole uptime kNoValue. Hours and minutes are limited in digits, not
    // to 23 or 59; even 999, 99, 99, 99 gives 86676039, well within 32 bits. The pieces 1, 2, 3, 4
    // give 86400 + 7200 + 180 + 4 = 93784.
    if (!IsDigits(days, 3) || !IsDigits(hours, 2) || !IsDigits(minutes, 2) || !IsDigits(seconds, 2))
        return kNoValue;
    return DigitsValue(days) * 86400 + DigitsValue(hours) * 3600 + DigitsValue(minutes) * 60 + DigitsValue(seconds);
}

TlmLine ParseTlmLine(QByteArrayView line)
{
    // The order matters: "\r" is last only once "\n" is gone.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const char* begin = line.data();
    return ParseWindow(begin, begin + std::min(line.size(), kTlmWindow), begin + line.size());
}

TlmReadStats ReadTlm(QIODevice& device, const TlmSink& sink, JobControl* pControl, qsizetype nReadSize)
{
    TlmReadStats stats;
    Counter counter(stats, sink);
    BlockReader in(device, pControl, nReadSize);
    // The result can be ignored: an empty device leaves nothing in the buffer, and the loop below
    // ends by its last branch.
    in.Refill();
    for (;;) {
        // Asked at each turn, so before each line too. Samples already handed to the sink stay
        // with it.
        if (pControl && pControl->Cancelled()) {
            stats.bCancelled = true;
            break;
        }
        if (const char* nl = FindLineEnd(in.Begin(), in.End())) {
            counter.NextLine();
            counter.Take(ParseTlmLine(QByteArrayView(in.Begin(), nl - in.Begin())));
            in.Consume(nl + 1);
            continue;
        }
        // Exactly kTlmWindow bytes are not yet too long, since the line end may be the next byte;
        // one more read decides.
        if (in.Available() > kTlmWindow) {
            // More than a window without a line end: judged by its window.
            counter.NextLine();
            // Parsed before the rest is passed over, because that overwrites the buffer. The
            // callsign view does not survive it, but Take uses only the kind and the sample, which
            // holds its own values.
            const TlmLine line = ParseWindow(in.Begin(), in.Begin() + kTlmWindow, in.Begin() + kTlmWindow);
            if (PassOverLine(in))
                counter.Take(line);
            else if (line.kind != TlmLineKind::Blank)
                counter.Skip(); // cut off while being written
            continue;
        }
        // Reached with no line end in the buffer and at most a window of bytes. After a successful
        // Refill the search starts again; otherwise what is left is a cut-off line, counted unless
        // it is blank.
        if (in.AtEnd() || !in.Refill()) {
            // A last line without its line end was cut off while being written.
            if (SkipSpaces(in.Begin(), in.End()) != in.End()) {
                counter.NextLine();
                counter.Skip();
            }
            break;
        }
    }
    return stats;
}

std::optional<TlmReadStats> ReadTlmFile(const QString& strPath, const TlmSink& sink, JobControl* pControl)
{
    const QFileInfo info(strPath);
    QFile file(strPath);
    // The kind of file is tested before opening, as opening a pipe could already block.
    // BlockReader does the buffering, so QFile need not.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    if (pControl)
        pControl->nTotal.store(file.size(), std::memory_order_relaxed);
    return ReadTlm(file, sink, pControl);
}

} // namespace nobrel::history
