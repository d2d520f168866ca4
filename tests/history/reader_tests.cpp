// Reading the telemetry log back: the writer's own output, then damaged files.
#include "log_fixture.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;
using nobrel::test::LogFolder;
using nobrel::test::LoggedValues;
using nobrel::test::WriterLine;

namespace {

struct Read {
    std::optional<TlmReadStats> stats;
    std::vector<TlmSample> samples;
};

Read ReadFile(const QString& path)
{
    Read r;
    r.stats = ReadTlmFile(path, [&](TlmSample&& s) { r.samples.push_back(std::move(s)); });
    return r;
}

void ExpectValues(const TlmSample& s, const std::array<double, kQuantityCount>& expected)
{
    for (int q = 0; q < kQuantityCount; ++q) {
        const double got = s.values[static_cast<std::size_t>(q)];
        const double want = expected[static_cast<std::size_t>(q)];
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << Info(q).label;
        else
            EXPECT_EQ(got, want) << Info(q).label;
    }
}

constexpr double kUptime012_04_33_51 = 12 * 86400 + 4 * 3600 + 33 * 60 + 51;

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

    ExpectValues(r.samples[0], LoggedValues(DistinctRecord(0), kUptime012_04_33_51));
    ExpectValues(r.samples[1], LoggedValues(DistinctRecord(1), std::nan("")));
    ExpectValues(r.samples[2], LoggedValues(DistinctRecord(2), kUptime012_04_33_51));
    EXPECT_EQ(r.samples[0].callSign, "N0CALL");
    EXPECT_EQ(r.samples[1].callSign, "<Unknown>");
    EXPECT_EQ(r.samples[2].callSign, "DL1AB, op Jo, ");
    // 10:05:09 local with offset 6.
    EXPECT_EQ(r.samples[0].utc, QDateTime(QDate(2026, 3, 14), QTime(16, 5, 9), Qt::UTC));
}

TEST(TlmReader, ColumnsTenToFourteenAreLabelledByTheirValues)
{
    // The file's headers say "+X, -X, +Y, -Y, +Z"; the values are +X, +Y, +Z, -X, -Y.
    const char* labels[] = {"+X", "+Y", "+Z", "-X", "-Y"};
    const char* headers[] = {"+X", "-X", "+Y", "-Y", "+Z"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Info(kPlusX + i).nColumn, 10 + i);
        EXPECT_STREQ(Info(kPlusX + i).label, labels[i]);
        EXPECT_STREQ(Info(kPlusX + i).header, headers[i]);
    }
}

TEST(TlmReader, DamagedFilesGiveWhatCanBeRead)
{
    const std::string good = WriterLine(DistinctRecord(0));
    const std::string header = kTelemetryLogHeader;
    auto with = [&](const char* from, const std::string& to) {
        std::string s = good;
        return s.replace(s.find(from), std::strlen(from), to);
    };
    const std::string noEnd = good.substr(0, good.size() - 1);
    struct Case {
        const char* name;
        std::string text;
        int nSamples, nSkipped, nFirstSkipped, nHeaders;
    };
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
        {"minute 60", with("16, 5, 9, ", "16, 60, 9, "), 0, 1, 1, 0},
        {"an hour column past any offset", with("16, 5, 9, ", "1017, 5, 9, "), 0, 1, 1, 0},
        {"truncated last line", good + good.substr(0, 40), 1, 1, 2, 0},
        {"last line cut in its callsign", good + good.substr(0, good.size() - 3), 1, 1, 2, 0},
        {"last line without its line end", good + noEnd, 1, 1, 2, 0},
        {"half a line, then the next run's header", good.substr(0, 20) + header + good, 1, 1, 1, 0},
        {"a line longer than the station writes", good + "3, " + std::string(20000, '7') + "\n" + good, 2, 1, 2, 0},
        {"an endless last line", good + std::string(20000, '7'), 1, 1, 2, 0},
        {"Windows line ends", with("N0CALL\n", "N0CALL\r\n") + with("N0CALL\n", "N0CALL\r\n"), 2, 0, 0, 0},
        {"binary junk", std::string("\x05\x00\x12\xff\xfe\n", 6) + good, 1, 1, 1, 0},
    };
    LogFolder folder;
    for (const Case& c : cases) {
        const Read r = ReadFile(folder.Write("damaged.tlm", c.text));
        ASSERT_TRUE(r.stats) << c.name;
        EXPECT_EQ(r.stats->nSamples, c.nSamples) << c.name;
        EXPECT_EQ(static_cast<int>(r.samples.size()), c.nSamples) << c.name;
        EXPECT_EQ(r.stats->nSkipped, c.nSkipped) << c.name;
        EXPECT_EQ(r.stats->nFirstSkippedLine, c.nFirstSkipped) << c.name;
        EXPECT_EQ(r.stats->nHeaders, c.nHeaders) << c.name;
        for (const TlmSample& s : r.samples) {
            EXPECT_EQ(s.values[kMainVoltage], 7400) << c.name;
            EXPECT_EQ(s.callSign, "N0CALL") << c.name;
        }
    }
}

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
        double expected;
    };
    for (const Case& c : {Case{"012", "04", "33", "51", kUptime012_04_33_51}, Case{"0", "0", "0", "1", 1},
                          Case{"Upt", "me", "is", "<u", NAN}, Case{"012", "04", "3", "", NAN},
                          Case{"0123", "04", "33", "51", NAN}, Case{"-01", "04", "33", "51", NAN}}) {
        const double got = UptimeSeconds(c.days, c.hours, c.minutes, c.seconds);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.days << c.hours << c.minutes << c.seconds;
        else
            EXPECT_EQ(got, c.expected);
    }
}
