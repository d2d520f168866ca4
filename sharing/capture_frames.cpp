/*
 * Replays a line capture as timed frames. SplitCapture checks the header, takes the start time and
 * passes the bytes of the chunk lines, with their arrival times, to a LineFramer, which cuts them
 * as a live reader with time-outs would. The framer is a state machine: Lead looks for a first
 * byte, Length and Payload gather a telemetry frame, Uptime one of fixed size, and Emit hands the
 * result to the sink with the reader's clock, m_nNow. Chunks must be fed in order of time, and
 * Finish must follow the last so that a frame cut short counts as dropped.
 */
#include "capture_frames.h"

#include "line_frames.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <optional>

namespace nobrel::sharing {

namespace {

constexpr qint64 kWaitUs = 1'000'000; // the reader's wait for length and payload bytes
constexpr qint64 kIntervalUs = 5'000; // the read interval time-out of the uptime read
constexpr qsizetype kMaxChunk = 65536;

std::optional<qint64> StartUs(const QByteArray& line)
{
    static const QRegularExpression pattern(
        QStringLiteral("^start (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)(?:\\.(\\d{1,6}))?Z$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    // Keeps the clock reading and only declares it to be UTC; a conversion would shift it by the
    // local offset.
    t.setTimeZone(QTimeZone::utc());
    // Pads on the right, so ".25" becomes 250000 microseconds and not 25.
    const QString fraction = m.captured(2).leftJustified(6, '0');
    return t.toMSecsSinceEpoch() * 1000 + fraction.toLongLong();
}

struct Chunk {
    qint64 us;
    QByteArray bytes;
};

// A chunk line is time, byte count and hex digits: "1500 2 0a0b" gives two bytes at 1500 us. "1500
// 3 0a0b" is refused, since three bytes need six digits, which also catches a line cut short.
std::optional<Chunk> ChunkOf(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    bool okUs = false;
    bool okCount = false;
    const qint64 us = parts[0].toLongLong(&okUs);
    const qsizetype count = parts[1].toLongLong(&okCount);
    if (!okUs || us < 0 || !okCount || count < 1 || count > kMaxChunk || parts[2].size() != 2 * count)
        return std::nullopt;
    // Needed because fromHex skips characters that are not hex digits and would quietly return
    // fewer bytes.
    const bool hex = std::all_of(parts[2].begin(), parts[2].end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex)
        return std::nullopt;
    return Chunk{us, QByteArray::fromHex(parts[2])};
}

QByteArray Trimmed(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

LineFramer::LineFramer(Sink sink) : m_sink(std::move(sink)) {}

void LineFramer::Feed(qint64 arrivedUs, QByteArrayView bytes)
{
    for (const char c : bytes)
        m_bytes.push_back({static_cast<unsigned char>(c), arrivedUs});
    Run();
}

// With m_bEnd set, a state that would wait for more gives its frame up instead, and Run goes on
// until no byte is left.
void LineFramer::Finish()
{
    m_bEnd = true;
    Run();
}

void LineFramer::Run()
{
    while (Step()) {
    }
    // Bytes read are removed once per run; unread ones stay for the next Feed, as do the state and
    // the partial m_item.
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + m_nPos);
    m_nPos = 0;
}

// One step of the reader; false when it waits for more bytes.
bool LineFramer::Step()
{
    switch (m_state) {
    case State::Length:
        return StepLength();
    case State::Payload:
        return StepPayload();
    case State::Uptime:
        return StepUptime();
    case State::Lead:
        break;
    }
    if (Unread() == 0)
        return false;
    const Byte b = m_bytes[m_nPos++];
    // The clock never runs back: a byte that came during a wait that timed out is read only at the
    // end of that wait.
    m_nNow = std::max(m_nNow, b.us);
    m_item = QByteArray(1, static_cast<char>(b.value));
    if (b.value == static_cast<unsigned char>(kTelemetryLead)) {
        m_state = State::Length;
        m_nWaitStart = m_nNow;
    } else if (b.value == static_cast<unsigned char>(kUptimeLead)) {
        m_state = State::Uptime;
    } else {
        ++m_nStray;
    }
    return true;
}

bool LineFramer::StepLength()
{
    if (Unread() < 2) {
        if (m_bEnd)
            TimeOut();
        return m_bEnd;
    }
    // The later of the two bytes decides. For a wait begun at 0, arrival at 999,999 us is in time
    // and at 1,000,000 us too late.
    const Byte& second = m_bytes[m_nPos + 1];
    if (second.us - m_nWaitStart >= kWaitUs) {
        TimeOut();
        return true;
    }
    m_item.append(static_cast<char>(m_bytes[m_nPos].value));
    m_item.append(static_cast<char>(second.value));
    m_nPos += 2;
    m_nNow = std::max(m_nNow, second.us);
    // Low byte first: 0x2C 0x01 is 44 + 256 = 300. Above kMaxPayload only these three bytes are
    // discarded, and what follows is searched for a new lead; a length of 0 is a complete frame.
    m_nLength = static_cast<unsigned char>(m_item[1]) + 256 * static_cast<unsigned char>(m_item[2]);
    if (m_nLength > kMaxPayload) {
        ++m_nDropped;
        m_state = State::Lead;
    } else if (m_nLength == 0) {
        Emit();
    } else {
        m_state = State::Payload;
        // The payload gets a full wait of its own, counted from the length bytes.
        m_nWaitStart = m_nNow;
    }
    return true;
}

bool LineFramer::StepPayload()
{
    if (Unread() < m_nLength) {
        if (m_bEnd)
            TimeOut();
        return m_bEnd;
    }
    const Byte& last = m_bytes[m_nPos + m_nLength - 1];
    if (last.us - m_nWaitStart >= kWaitUs) {
        TimeOut();
        return true;
    }
    for (qsizetype i = 0; i < m_nLength; ++i)
        m_item.append(static_cast<char>(m_bytes[m_nPos + i].value));
    m_nPos += m_nLength;
    m_nNow = std::max(m_nNow, last.us);
    Emit();
    return true;
}

bool LineFramer::StepUptime()
{
    // One read: it waits for the first byte, then ends at a pause longer than its interval.
    while (m_item.size() < kUptimeFrameSize) {
        if (Unread() == 0) {
            if (m_bEnd) {
                ++m_nDropped;
                m_state = State::Lead;
            }
            return m_bEnd;
        }
        const Byte& b = m_bytes[m_nPos];
        const qint64 at = std::max(b.us, m_nNow);
        // m_item already holds the lead, so the pause before the first byte after it is not
        // limited. Later a gap of 5000 us passes and 5001 ends the read; the byte after the gap
        // stays unread and is tried as a lead.
        if (m_item.size() > 1 && at - m_nNow > kIntervalUs) {
            ++m_nDropped; // the bytes read so far are lost with it
            m_state = State::Lead;
            return true;
        }
        m_item.append(static_cast<char>(b.value));
        ++m_nPos;
        m_nNow = at;
    }
    Emit();
    return true;
}

// Leaves m_nPos alone, so the length or payload bytes that did come are searched again for a lead,
// at the time the wait ran out.
void LineFramer::TimeOut()
{
    ++m_nDropped;
    m_nNow = m_nWaitStart + kWaitUs;
    m_state = State::Lead;
}

void LineFramer::Emit()
{
    ++m_nFrames;
    m_state = State::Lead;
    m_sink(m_item, m_nNow);
}

CaptureSummary SplitCapture(const QString& path, const FrameSink& sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CaptureSummary summary;
        summary.error = QStringLiteral("The capture %1 cannot be read: %2.").arg(path, file.errorString());
        return summary;
    }
    return SplitCapture(file, sink);
}

CaptureSummary SplitCapture(QIODevice& capture, const FrameSink& sink)
{
    CaptureSummary summary;
    // The limit keeps a large file without line breaks from being read whole just to be refused.
    const QByteArray first = Trimmed(capture.readLine(64));
    if (first != "nobrel-capture 1") {
        summary.error = first.startsWith("nobrel-capture ")
                            ? QStringLiteral("The capture is of version %1, which this Nobrel cannot read.")
                                  .arg(QString::fromLatin1(first.mid(15)))
                            : QStringLiteral("The file is no line capture of Nobrel.");
        return summary;
    }
    std::optional<qint64> startUs;
    qint64 lastUs = 0;
    LineFramer framer([&](const QByteArray& frame, qint64 us) {
        // One Feed can complete several frames. After the sink has returned false the rest are
        // withheld, though the framer still counts them.
        if (summary.stopped)
            return;
        const qint64 ms = (*startUs + us) / 1000;
        summary.stopped = !sink(TimedFrame{frame, QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())});
    });
    while (!summary.stopped && !capture.atEnd()) {
        const QByteArray line = Trimmed(capture.readLine());
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A damaged start line leaves startUs empty, so a later one can still serve; chunks before
        // it count as damaged. A second start line after a good one falls through and counts as
        // damaged too.
        if (line.startsWith("start ") && !startUs) {
            startUs = StartUs(line);
            summary.damagedLines += startUs ? 0 : 1;
            continue;
        }
        const std::optional<Chunk> chunk = startUs ? ChunkOf(line) : std::nullopt;
        // Equal times are allowed, earlier ones are not. A refused line does not move lastUs, so
        // one bad line does not spoil those after it.
        if (!chunk || chunk->us < lastUs) {
            ++summary.damagedLines;
            continue;
        }
        lastUs = chunk->us;
        framer.Feed(chunk->us, chunk->bytes);
    }
    if (!summary.stopped && startUs)
        framer.Finish();
    summary.frames = framer.Frames();
    summary.strayBytes = framer.StrayBytes();
    summary.droppedFrames = framer.DroppedFrames();
    return summary;
}

} // namespace nobrel::sharing
