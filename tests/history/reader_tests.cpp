// Reading the telemetry log back: the writer's own output, then damaged and
// hostile files, read in blocks of every size.
#include "log_fixture.h"

#include <QBuffer>
#include <QDateTime>

#include <vector>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;
using nobrel::test::LogFolder;
using nobrel::test::LoggedValues;
using nobrel::test::WriterLine;

namespace {

// Holds what one run of the reader gave. The stats stay empty when the source was refused; an
// empty log instead gives stats with zero counts. The samples are kept in the order the callback
// delivered them.
struct Read {
    std::optional<TlmReadStats> stats;
    std::vector<TlmSample> samples;
};

Read ReadFile(const QString& path)
{
    Read r;
    r.stats = ReadTlmFile(path, [&](const TlmSample& s) { r.samples.push_back(s); });
    return r;
}

// Reads from memory, with nReadSize setting how many bytes the reader asks for at a time. The byte
// count is passed along with the pointer, so NUL bytes in the text survive. QBuffer works on the
// array it is given, so the array has to outlive the read.
Read ReadBytes(const std::string& bytes, qsizetype nReadSize, JobControl* pControl = nullptr)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    Read r;
    r.stats = ReadTlm(
        buffer, [&](const TlmSample& s) { r.samples.push_back(s); }, pControl, nReadSize);
    return r;
}

std::int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

// In seconds: 1036800 + 14400 + 1980 + 51 = 1053231, the uptime that the text "012:04:33:51"
// stands for.
constexpr std::int32_t kUptime012_04_33_51 = 12 * 86400 + 4 * 3600 + 33 * 60 + 51;

// Replaces the first occurrence only, in a copy, so the caller's line stays good for the next
// case. The text in from must occur: otherwise find gives npos and replace throws
// std::out_of_range. Since from is measured with strlen it can't hold a NUL, while to can.
std::string With(std::string line, const char* from, const std::string& to)
{
    return line.replace(line.find(from), std::strlen(from), to);
}

} // namespace

TEST(TlmReader, ReadsBackWhatTheWriterWrote)
{
    // Two runs of the station into one file: each begins with a header.
    const std::string text = std::string(kTelemetryLogHeader) + WriterLine(DistinctRecord(0)) +
                             WriterLine(DistinctRecord(1), "Uptime is <unknown>", "<Unknown>") + kTelemetryLogHeader +
                             WriterLine(DistinctRecord(2), "012:04:33:51", "DL1AB, op Jo, ");
    LogFolder folder;
    const Read r = ReadFile(folder.Write("two-runs.tlm", text));
    ASSERT_TRUE(r.stats);
    EXPECT_EQ(r.stats->nSamples, 3);
    EXPECT_EQ(r.stats->nHeaders, 2);
    EXPECT_EQ(r.stats->nSkipped, 0);
    ASSERT_EQ(r.samples.size(), 3u);

    // The whole set of values is compared, so a column that landed in the wrong place shows up.
    // The second line was written with an uptime text that has no digits, and must come back as
    // kNoValue, not as 0.
    EXPECT_EQ(r.samples[0].values, LoggedValues(DistinctRecord(0), kUptime012_04_33_51));
    EXPECT_EQ(r.samples[1].values, LoggedValues(DistinctRecord(1), kNoValue));
    EXPECT_EQ(r.samples[2].values, LoggedValues(DistinctRecord(2), kUptime012_04_33_51));
    // 10:05:09 local with offset 6.
    EXPECT_EQ(r.samples[0].utc, Utc(2026, 3, 14, 16, 5, 9));
}

TEST(TlmReader, TheCallsignIsEverythingAfterTheUptimeCommasKept)
{
    // The third callsign holds the separator itself and ends in a comma and a space, so splitting
    // at each comma or trimming the end would change it. The empty one must still make a data
    // line.
    for (const char* callSign : {"N0CALL", "<Unknown>", "DL1AB, op Jo, ", ""}) {
        const std::string line = WriterLine(DistinctRecord(0), "012:04:33:51", callSign);
        // The line is passed with its line end, which must not show up in the callsign.
        const TlmLine parsed = ParseTlmLine(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        ASSERT_EQ(parsed.kind, TlmLineKind::Data) << callSign;
        EXPECT_EQ(parsed.callSign, QByteArrayView(callSign)) << callSign;
    }
}

TEST(TlmReader, ColumnsTenToFourteenAreLabelledByTheirValues)
{
    // The file's headers say "+X, -X, +Y, -Y, +Z"; the values are +X, +Y, +Z, -X, -Y.
    const char* labels[] = {"+X", "+Y", "+Z", "-X", "-Y"};
    const char* headers[] = {"+X", "-X", "+Y", "-Y", "+Z"};
    // Stepping from kPlusX relies on the five quantities being numbered in a row. For i = 1 the
    // column is 11: the file's header calls it "-X", but its value is +Y.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Info(kPlusX + i).nColumn, 10 + i);
        EXPECT_STREQ(Info(kPlusX + i).label, labels[i]);
        EXPECT_STREQ(Info(kPlusX + i).header, headers[i]);
    }
}

// One damaged line costs that line alone: it is counted as skipped, and the good lines around it
// are still delivered. Blank lines count as neither samples nor skipped, but they do count in the
// line numbers.
TEST(TlmReader, DamagedFilesGiveWhatCanBeRead)
{
    const std::string good = WriterLine(DistinctRecord(0));
    const std::string header = kTelemetryLogHeader;
    // Each edit starts from the same good line, so a case breaks one thing and its result can be
    // put down to that.
    auto with = [&](const char* from, const std::string& to) { return With(good, from, to); };
    // Drops the line end and nothing else. The line still counts as skipped, because the callsign
    // comes last and may be any text: without the line end, a complete callsign can't be told from
    // a cut one.
    const std::string noEnd = good.substr(0, good.size() - 1);
    const std::string megabyte(1 << 20, 'K');
    // nFirstSkipped is a line number counted from 1, and 0 means that nothing was skipped. A good
    // line followed by a damaged one therefore gives 2.
    struct Case {
        const char* name;
        std::string text;
        int nSamples, nSkipped, nFirstSkipped, nHeaders;
    };
    // Accepted years run from 1 to 9999, and the hour column from -1000 to 1000, since it has an
    // offset added in and may leave 0 to 23. Half a line before a header runs into the header's
    // text: both are lost as one damaged line, so no header is counted. Length alone is no damage
    // when it lies in the callsign or in blanks, but numeric columns pushed far back are refused.
    // The strings with a NUL give their length, 8 and 6, because they would otherwise end there.
    const Case cases[] = {
        {"empty file", "", 0, 0, 0, 0},
        {"a header alone, ending in its space", header, 0, 0, 0, 1},
        {"blank lines between", good + "\n  \n\t\n" + good, 2, 0, 0, 0},
        {"headers anywhere", good + header + good + header, 2, 0, 0, 2},
        {"too few fields", "3, 14, 2026, 16, 5\n" + good, 1, 1, 1, 0},
        {"a letter in a number", with(", 7400, ", ", 74O0, "), 0, 1, 1, 0},
        {"an empty numeric column", with(", 300, ", ", , "), 0, 1, 1, 0},
        {"a decimal point", with(", 300, ", ", 300.5, "), 0, 1, 1, 0},
        {"a plus sign", with(", 300, ", ", +300, "), 0, 1, 1, 0},
        {"more than 32 bits", with(", 300, ", ", 4294967296, "), 0, 1, 1, 0},
        {"a NUL byte",
         with(", 300, ", std::string(", 3\0"
                                     "00, ",
                                     8)),
         0, 1, 1, 0},
        {"month 13", with("3, 14, 2026, ", "13, 14, 2026, "), 0, 1, 1, 0},
        {"30 February", with("3, 14, 2026, ", "2, 30, 2026, "), 0, 1, 1, 0},
        {"year 0", with("3, 14, 2026, ", "3, 14, 0, "), 0, 1, 1, 0},
        {"year 10000", with("3, 14, 2026, ", "3, 14, 10000, "), 0, 1, 1, 0},
        {"year 9999", with("3, 14, 2026, ", "3, 14, 9999, "), 1, 0, 0, 0},
        {"minute 60", with("16, 5, 9, ", "16, 60, 9, "), 0, 1, 1, 0},
        {"an hour column of 1000", with("16, 5, 9, ", "1000, 5, 9, "), 1, 0, 0, 0},
        {"an hour column of -1000", with("16, 5, 9, ", "-1000, 5, 9, "), 1, 0, 0, 0},
        {"an hour column past any offset", with("16, 5, 9, ", "1001, 5, 9, "), 0, 1, 1, 0},
        {"an hour column below any offset", with("16, 5, 9, ", "-1001, 5, 9, "), 0, 1, 1, 0},
        {"the lowest 32-bit hour column", with("16, 5, 9, ", "-2147483648, 5, 9, "), 0, 1, 1, 0},
        {"truncated last line", good + good.substr(0, 40), 1, 1, 2, 0},
        {"last line cut in its callsign", good + good.substr(0, good.size() - 3), 1, 1, 2, 0},
        {"last line without its line end", good + noEnd, 1, 1, 2, 0},
        {"half a line, then the next run's header", good.substr(0, 20) + header + good, 1, 1, 1, 0},
        {"columns past the first 4096 bytes", with(", 300, ", ", " + std::string(5000, ' ') + "300, "), 0, 1, 1, 0},
        {"a line of digits longer than a window", good + "3, " + std::string(20000, '7') + "\n" + good, 2, 1, 2, 0},
        {"an endless last line", good + std::string(20000, '7'), 1, 1, 2, 0},
        {"a megabyte callsign", with("N0CALL", megabyte) + good, 2, 0, 0, 0},
        {"a megabyte callsign, cut off", good + with("N0CALL\n", megabyte), 1, 1, 2, 0},
        {"a megabyte of spaces", good + std::string(1 << 20, ' ') + "\n" + good, 2, 0, 0, 0},
        {"Windows line ends", with("N0CALL\n", "N0CALL\r\n") + with("N0CALL\n", "N0CALL\r\n"), 2, 0, 0, 0},
        {"binary junk", std::string("\x05\x00\x12\xff\xfe\n", 6) + good, 1, 1, 1, 0},
    };
    LogFolder folder;
    for (const Case& c : cases) {
        const Read r = ReadFile(folder.Write("damaged.tlm", c.text));
        // Damage never makes the read as a whole fail; even the empty file gives stats.
        ASSERT_TRUE(r.stats) << c.name;
        EXPECT_EQ(r.stats->nSamples, c.nSamples) << c.name;
        // The count in the stats must match the samples that really reached the callback.
        EXPECT_EQ(static_cast<int>(r.samples.size()), c.nSamples) << c.name;
        EXPECT_EQ(r.stats->nSkipped, c.nSkipped) << c.name;
        EXPECT_EQ(r.stats->nFirstSkippedLine, c.nFirstSkipped) << c.name;
        EXPECT_EQ(r.stats->nHeaders, c.nHeaders) << c.name;
        // The lines that are accepted all carry the good line's voltage, so another number here
        // would mean that a damaged neighbour leaked into a sample.
        for (const TlmSample& s : r.samples)
            EXPECT_EQ(s.values[kMainVoltage], 7400) << c.name;
    }
}

TEST(TlmReader, BlockSizeChangesNothing)
{
    // Lines of every kind, long ones across any block boundary, and a cut-off end.
    const std::string good = WriterLine(DistinctRecord(0));
    std::string text = kTelemetryLogHeader;
    for (int i = 0; i < 40; ++i) {
        // The callsign lengths jump between 0 and 8582 bytes, so lines start and end at ever
        // different places within a block.
        text += WriterLine(DistinctRecord(i), i % 3 ? "012:04:33:51" : "Uptime is <unknown>",
                           std::string(static_cast<std::size_t>(i * 613 % 9000), 'C').c_str());
        // The writer's line already has its end, so this adds a blank line of its own: 4095, 4097
        // or 4096 spaces for i = 0, 5 and 10, just around 4096.
        text += i % 5 == 0 ? std::string(4095 + i % 3, ' ') + "\r\n" : "\n";
        // Happens for i = 0, 7, 14, 21, 28 and 35, each time adding one good line, one damaged
        // line and one header.
        if (i % 7 == 0)
            text += With(good, "\n", "\r\n") + "3, 14, 2026, x\n" + kTelemetryLogHeader;
    }
    text += good.substr(0, 100);

    // The reference: the file split at its line ends, each piece parsed alone.
    TlmReadStats expected;
    std::vector<TlmSample> samples;
    std::size_t pos = 0;
    // Lines count from 1, and blank ones move the number on as well. A piece without a line end is
    // skipped whatever the parser makes of it, as the reader does.
    for (std::int64_t line = 1; pos < text.size(); ++line) {
        const std::size_t nl = text.find('\n', pos);
        const bool cut = nl == std::string::npos;
        const TlmLine parsed = ParseTlmLine(QByteArrayView(text)
                                                .sliced(static_cast<qsizetype>(pos))
                                                .first(static_cast<qsizetype>((cut ? text.size() : nl) - pos)));
        if (cut || parsed.kind == TlmLineKind::Damaged) {
            ++expected.nSkipped;
            expected.nFirstSkippedLine = expected.nFirstSkippedLine ? expected.nFirstSkippedLine : line;
        } else if (parsed.kind == TlmLineKind::Data) {
            samples.push_back(parsed.sample);
        } else if (parsed.kind == TlmLineKind::Header) {
            ++expected.nHeaders;
        }
        pos = cut ? text.size() : nl + 1;
    }
    // Guards the reference itself, so that two empty results can't agree. There are 40 lines from
    // the loop and 6 extra good ones.
    ASSERT_GT(samples.size(), 40u);
    // Six damaged lines and the cut-off end.
    ASSERT_EQ(expected.nSkipped, 7);

    // One byte at a time splits every line at every place; the sizes around kTlmWindow catch a
    // boundary that is off by one.
    for (qsizetype size : {qsizetype{1}, qsizetype{7}, kTlmWindow - 1, kTlmWindow, kTlmWindow + 1, qsizetype{65536},
                           qsizetype{1} << 20}) {
        const Read r = ReadBytes(text, size);
        EXPECT_EQ(r.stats->nSamples, static_cast<std::int64_t>(samples.size())) << size;
        EXPECT_EQ(r.stats->nHeaders, expected.nHeaders) << size;
        EXPECT_EQ(r.stats->nSkipped, expected.nSkipped) << size;
        EXPECT_EQ(r.stats->nFirstSkippedLine, expected.nFirstSkippedLine) << size;
        EXPECT_EQ(r.samples, samples) << size;
    }
}

TEST(TlmReader, ReportsItsProgressAndStopsWhenCancelled)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += WriterLine(DistinctRecord(i % 50));
    JobControl control;
    const Read all = ReadBytes(text, 4096, &control);
    EXPECT_EQ(all.stats->nSamples, 2000);
    EXPECT_FALSE(all.stats->bCancelled);
    // Progress is counted in bytes of input, not in samples, and has to reach the full size at the
    // end.
    EXPECT_EQ(control.nDone.load(), static_cast<std::int64_t>(text.size()));

    JobControl cancelled;
    cancelled.bCancel = true;
    const Read none = ReadBytes(text, 4096, &cancelled);
    EXPECT_TRUE(none.stats->bCancelled);
    // The flag is set before the read begins, yet a few samples are allowed: the test doesn't fix
    // when the reader first looks at it.
    EXPECT_LT(none.stats->nSamples, 2000);
}

// Such a source must give no stats at all, so that a caller can tell it from a log that holds
// nothing. The endless device also shows that it is refused before being read to its end.
TEST(TlmReader, WhatIsNoPlainFileIsNoEmptyLog)
{
    LogFolder folder;
    EXPECT_FALSE(ReadFile(folder.Path("absent.tlm")).stats);
    EXPECT_FALSE(ReadFile(folder.Path("")).stats); // the folder
    EXPECT_FALSE(ReadFile("/dev/zero").stats);     // endless
}

TEST(TlmReader, UptimePiecesOtherThanDigitsGiveNoUptime)
{
    struct Case {
        const char* days;
        const char* hours;
        const char* minutes;
        const char* seconds;
        std::int32_t expected;
    };
    // The pieces are judged by their digits, not by clock limits: 99 hours are accepted, and the
    // largest case gives 86676039, well within 32 bits. "Upt", "me", "is" and "<u" are what
    // "Uptime is <unknown>" holds at the places of days, hours, minutes and seconds. A sign, an
    // empty piece or a fourth digit in the days gives kNoValue.
    for (const Case& c : {Case{"012", "04", "33", "51", kUptime012_04_33_51}, Case{"0", "0", "0", "1", 1},
                          Case{"999", "99", "99", "99", 999 * 86400 + 99 * 3600 + 99 * 60 + 99},
                          Case{"Upt", "me", "is", "<u", kNoValue}, Case{"012", "04", "3", "", kNoValue},
                          Case{"0123", "04", "33", "51", kNoValue}, Case{"-01", "04", "33", "51", kNoValue}})
        EXPECT_EQ(UptimeSeconds(c.days, c.hours, c.minutes, c.seconds), c.expected)
            << c.days << c.hours << c.minutes << c.seconds;
}
