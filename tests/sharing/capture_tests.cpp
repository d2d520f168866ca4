/*
 * Feeds recorded line captures to SplitCapture and checks which frames come out, with what times,
 * and how many bytes, frames and lines are counted as lost. Streams are built as chunks, turned
 * into capture text by CaptureText, read from memory by SplitText and compared as hex. Timing
 * matters as much as content, since a pause inside a frame can cost that frame. Other tests give a
 * path instead, for damaged lines and a missing file, or let the sink stop the reading.
 */
#include "capture_frames.h"
#include "line_frames.h"
#include "sharing_fixture.h"

#include <phtsim/frames.h>

#include <QBuffer>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::sharing;

namespace {

// QDateTime holds milliseconds, so the last 456 microseconds are added by hand. It must stay the
// same instant as the start line in kHeader, or the expected times shift.
const qint64 kStartUs =
    QDateTime::fromString("2026-12-22T03:14:05.123Z", Qt::ISODateWithMs).toMSecsSinceEpoch() * 1000 + 456;
constexpr const char* kHeader = "nobrel-capture 1\nstart 2026-12-22T03:14:05.123456Z\n";

struct Chunk {
    qint64 us;
    QByteArray hex;
};

// Writes one line for each chunk: time, byte count, hex. Two hex digits make a byte, so {7,
// "050000"} becomes "7 3 050000".
QByteArray CaptureText(const std::vector<Chunk>& chunks)
{
    QByteArray text = kHeader;
    for (const Chunk& c : chunks)
        text += QByteArray::number(c.us) + ' ' + QByteArray::number(c.hex.size() / 2) + ' ' + c.hex + '\n';
    return text;
}

struct Split {
    std::vector<std::pair<QByteArray, QDateTime>> frames; // hex, time
    CaptureSummary summary;
};

// The sink returns false to stop the reading. With stopAfter 1 the first frame makes 1 < 1 false,
// so reading ends there; a negative value reads to the end.
Split SplitText(QByteArray text, int stopAfter = -1)
{
    Split split;
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    split.summary = SplitCapture(buffer, [&](const TimedFrame& f) {
        split.frames.emplace_back(f.bytes.toHex(), f.receivedUtc);
        return stopAfter < 0 || int(split.frames.size()) < stopAfter;
    });
    return split;
}

// The division drops the microseconds, as receivedUtc is expected to: 3000 after the start is
// .126456, which gives .126.
QDateTime At(qint64 us)
{
    return QDateTime::fromMSecsSinceEpoch((kStartUs + us) / 1000, QTimeZone::utc());
}

QByteArray Uptime(char fill)
{
    return "55" + QByteArray(22, fill).toHex();
}

struct Golden {
    const char* name;
    std::vector<Chunk> chunks;
    std::vector<std::pair<QByteArray, qint64>> frames; // hex, microseconds after the start
    qint64 stray;
    qint64 dropped;
};

} // namespace

TEST(CaptureFrames, GoldenStreamsSplitAsTheReaderSplitsThem)
{
    // Lengths are low byte first: 01 04 is 1025, over the limit, so that frame is dropped and its
    // bytes ab, cd and ef count as stray before 05010007 is found. In the cut uptime frame the ten
    // bytes already read are lost with it and do not count as stray; the twelve later ones do.
    const Golden cases[] = {
        {"frames, an uptime frame and stray bytes in one chunk",
         {{0, "07050300010203" + Uptime('1') + "0900"}},
         {{"050300010203", 0}, {Uptime('1'), 0}},
         3,
         0},
        {"a frame across chunks inside its waits",
         {{0, "0502"}, {400000, "00aa"}, {999000, "bb"}},
         {{"050200aabb", 999000}},
         0,
         0},
        {"an empty frame", {{7, "050000"}}, {{"050000", 7}}, 0, 0},
        {"length bytes a second late: dropped, the rest read as lead bytes",
         {{0, "05"}, {1000000, "0300aabbcc"}},
         {},
         5,
         1},
        {"payload a second late: its bytes read as lead bytes", {{0, "050200aa"}, {1200000, "bb"}}, {}, 2, 1},
        {"a late frame, then the reader finds the next one",
         {{0, "05"}, {1500000, "0100ee050100dd"}},
         {{"050100dd", 1500000}},
         3,
         1},
        {"over 1024 bytes: dropped after its length, its payload read as lead bytes",
         {{0, "050104abcdef05010007"}},
         {{"05010007", 0}},
         3,
         1},
        {"uptime frame in two chunks close together",
         {{0, "5500000000"}, {3000, QByteArray(18, '3').toHex()}},
         {{"5500000000" + QByteArray(18, '3').toHex(), 3000}},
         0,
         0},
        {"uptime read waits for its first byte",
         {{0, "55"}, {500000, QByteArray(22, '4').toHex()}},
         {{Uptime('4'), 500000}},
         0,
         0},
        {"uptime frame cut by a pause: lost with what it had read",
         {{0, "55" + QByteArray(10, '0').toHex()}, {10000, QByteArray(12, '1').toHex()}},
         {},
         12,
         1},
        {"unfinished at the end: dropped, its unread bytes are lead bytes", {{0, "051000aa"}}, {}, 1, 1},
    };
    for (const Golden& c : cases) {
        const Split split = SplitText(CaptureText(c.chunks));
        std::vector<std::pair<QByteArray, QDateTime>> expected;
        for (const auto& [hex, us] : c.frames)
            expected.emplace_back(hex, At(us));
        EXPECT_EQ(split.frames, expected) << c.name;
        EXPECT_EQ(split.summary.frames, qint64(c.frames.size())) << c.name;
        EXPECT_EQ(split.summary.strayBytes, c.stray) << c.name;
        EXPECT_EQ(split.summary.droppedFrames, c.dropped) << c.name;
        EXPECT_TRUE(split.summary.error.isEmpty()) << c.name;
    }
}

TEST(CaptureFrames, EveryFrameTheSimulatedTerminalSendsIsFoundAmongNoise)
{
    std::mt19937 random(17);
    std::vector<phtsim::Bytes> sent;
    QByteArray line;
    qint64 noise = 0;
    for (int i = 0; i < 400; ++i) {
        switch (random() % 4) {
        case 0:
            sent.push_back(phtsim::Int32Frame(phtsim::Kind::MainVoltage, int(random() % 9000)));
            break;
        case 1:
            sent.push_back(phtsim::TemperaturesFrame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
            break;
        case 2:
            sent.push_back(phtsim::UptimeFrame(std::chrono::seconds(random() % 100000)));
            break;
        default: {
            // The range is 0x06 to 0x45, between the lead bytes 0x05 and 0x55.
            const char byte = char(0x06 + random() % 0x40); // never a lead byte
            line += byte;
            ++noise;
            // Goes on to the next round, since the append below would otherwise put the last frame
            // on the line a second time.
            continue;
        }
        }
        line += QByteArray(reinterpret_cast<const char*>(sent.back().data()), qsizetype(sent.back().size()));
    }
    // Chunks of 1 to 40 bytes, a millisecond apart.
    std::vector<Chunk> chunks;
    // A gap of 1000 lies well under the 10000 that cuts an uptime frame in the golden streams, so
    // no frame is lost to timing however it is split. The last chunk is shortened to what is left.
    for (qsizetype at = 0, us = 0; at < line.size(); us += 1000) {
        const qsizetype n = std::min<qsizetype>(1 + random() % 40, line.size() - at);
        chunks.push_back({us, line.mid(at, n).toHex()});
        at += n;
    }
    const Split split = SplitText(CaptureText(chunks));
    ASSERT_EQ(split.frames.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const QByteArray bytes(reinterpret_cast<const char*>(sent[i].data()), qsizetype(sent[i].size()));
        EXPECT_EQ(split.frames[i].first, bytes.toHex()) << i;
        EXPECT_TRUE(IsLineFrame(bytes)) << i;
    }
    EXPECT_EQ(split.summary.strayBytes, noise);
    EXPECT_EQ(split.summary.droppedFrames, 0);
}

TEST(CaptureFrames, DamagedLinesAreSkippedAndCounted)
{
    const QString path = nobrel::test::TestFolder() + "/pass.cap";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nobrel-capture 1\n"
               "# recorded by hand\n"
               "10 1 07\n" // before the start line
               "start 2026-12-22T03:14:05.123456Z\r\n"
               "0 3 050000\n"
               "\n"
               "a line of nonsense\n"
               "5 2 05\n" // fewer bytes than its count
               "4 1 07\n"
               "3 1 07\n"    // back in time
               "10 2 zz00\n" // no hex
               "11 0 \n"     // no bytes
               "20 4 05010042\n"
               "30 3 0501"); // cut off by a kill
    // Closing writes out what QFile still buffers before SplitCapture opens the path.
    file.close();
    std::vector<QByteArray> frames;
    const CaptureSummary summary = SplitCapture(path, [&](const TimedFrame& f) {
        frames.push_back(f.bytes.toHex());
        return true;
    });
    EXPECT_TRUE(summary.error.isEmpty()) << summary.error.toStdString();
    EXPECT_EQ(frames, (std::vector<QByteArray>{"050000", "05010042"}));
    EXPECT_EQ(summary.strayBytes, 1);
    // The seven are the line before the start, the nonsense, the short count, the step back to 3,
    // the bad hex, the empty chunk and the cut-off end. Blank and # lines do not count. The
    // damaged line at 5 does not move the clock, so the one at 4 is still good and gives the stray
    // byte.
    EXPECT_EQ(summary.damagedLines, 7);
}

TEST(CaptureFrames, WhatIsNoCaptureIsSaidSo)
{
    EXPECT_TRUE(SplitText("hello\n").summary.error.contains("no line capture"));
    EXPECT_TRUE(SplitText("nobrel-capture 2\nstart x\n").summary.error.contains("version 2"));
    // The length is given because the data begins with a zero byte, which would end a plain C
    // string at once.
    EXPECT_TRUE(SplitText(QByteArray("\x00\x01\x02", 3)).summary.error.contains("no line capture"));
    const CaptureSummary missing =
        SplitCapture(nobrel::test::TestFolder() + "/absent.cap", [](const TimedFrame&) { return true; });
    EXPECT_TRUE(missing.error.contains("absent.cap")) << missing.error.toStdString();
    // A capture that saw no byte holds its first line only: no frames, no error.
    const Split empty = SplitText("nobrel-capture 1\n");
    EXPECT_TRUE(empty.summary.error.isEmpty());
    EXPECT_TRUE(empty.frames.empty());
}

TEST(CaptureFrames, TheSinkCanStopTheReading)
{
    const Split split = SplitText(CaptureText({{0, "050000"}, {1, "050000"}, {2, "050000"}}), 1);
    EXPECT_EQ(split.frames.size(), 1u);
    EXPECT_TRUE(split.summary.stopped);
}
