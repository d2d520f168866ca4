// The frames of a line capture (the file of nobrel --capture) as the
// station's reader would have found them, each with the time it arrived,
// for sharing a pass recorded before sharing was on.
//
// Framing as the reader's: a telemetry frame is 0x05, a length (low byte
// first) and that many payload bytes; an uptime frame 0x55 and 22 bytes;
// any other byte where a frame should begin is a stray byte. A telemetry
// frame whose length bytes, or then whose payload, do not all arrive within
// a second is dropped, and its bytes not yet read are read as new items
// (lead bytes); one longer than 1024 bytes is dropped after its length, its
// payload read as stray bytes. An uptime frame is read at once: a pause of
// more than 5 ms before its 23rd byte drops it with the bytes it had. The
// time of a frame is that of the chunk that brought its last byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;

namespace nobrel::sharing {

struct TimedFrame {
    QByteArray bytes; // as on the line (IsLineFrame)
    QDateTime receivedUtc;
};

struct CaptureSummary {
    QString error;        // why the capture could not be read; empty when it was read to its end
    bool stopped = false; // the sink asked to stop
    qint64 frames = 0;
    qint64 strayBytes = 0;
    qint64 droppedFrames = 0; // cut short by a pause, longer than 1024 bytes, or unfinished at the end
    qint64 damagedLines = 0;  // lines that are no comment, start or chunk line in order; skipped
};

// Returns false to stop reading.
using FrameSink = std::function<bool(const TimedFrame&)>;

// Streams the file; frames in the order they were on the line.
CaptureSummary SplitCapture(const QString& path, const FrameSink& sink);
CaptureSummary SplitCapture(QIODevice& capture, const FrameSink& sink);

// The framing alone, fed chunk by chunk with arrival times in microseconds
// (never decreasing).
class LineFramer {
public:
    using Sink = std::function<void(const QByteArray& frame, qint64 arrivedUs)>;
    explicit LineFramer(Sink sink);

    void Feed(qint64 arrivedUs, QByteArrayView bytes);
    // No more bytes: a frame still waiting for its bytes is dropped, what it
    // left unread is read as the reader would.
    void Finish();

    qint64 Frames() const { return m_nFrames; }
    qint64 StrayBytes() const { return m_nStray; }
    qint64 DroppedFrames() const { return m_nDropped; }

private:
    struct Byte {
        unsigned char value;
        qint64 us;
    };
    enum class State { Lead, Length, Payload, Uptime };

    void Run();
    bool Step();
    bool StepLength();
    bool StepPayload();
    bool StepUptime();
    void TimeOut();
    void Emit();
    qsizetype Unread() const { return static_cast<qsizetype>(m_bytes.size()) - m_nPos; }

    Sink m_sink;
    std::vector<Byte> m_bytes; // from m_nPos on: arrived, not yet read
    qsizetype m_nPos = 0;
    State m_state = State::Lead;
    QByteArray m_item; // the frame being read
    qint64 m_nNow = 0; // when the reader got its last byte
    qint64 m_nWaitStart = 0;
    qsizetype m_nLength = 0;
    bool m_bEnd = false;
    qint64 m_nFrames = 0;
    qint64 m_nStray = 0;
    qint64 m_nDropped = 0;
};

} // namespace nobrel::sharing
