// The history: live samples agree with the log, its UTC times, its bound, loading
// a file, and the CSV export.
#include "history_csv.h"
#include "log_fixture.h"
#include "telemetry_history.h"

#include <QFile>

#include <cmath>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;
using nobrel::test::LocalTime;
using nobrel::test::LogFolder;

namespace {

std::string Line(int seed, const CTime& time, int offset, const char* uptime = "012:04:33:51")
{
    return FormatTelemetryLogLine(DistinctRecord(seed), time, offset, uptime, "N0CALL").str();
}

TlmSample Parsed(const std::string& line)
{
    TlmLine parsed = ParseTlmLine(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    EXPECT_EQ(parsed.kind, TlmLineKind::Data) << line;
    return parsed.sample;
}

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(UtcColumn, OffsetsAroundMidnight)
{
    struct Case {
        int year, month, day, hour, minute, second, offset;
        const char* utc;
    };
    const Case cases[] = {
        {2026, 12, 31, 22, 15, 7, 6, "2027-01-01T04:15:07Z"}, // hour column 28
        {2026, 12, 31, 17, 59, 59, 6, "2026-12-31T23:59:59Z"}, {2026, 12, 31, 18, 0, 0, 6, "2027-01-01T00:00:00Z"},
        {2026, 12, 31, 23, 59, 59, 0, "2026-12-31T23:59:59Z"}, {2027, 1, 1, 0, 0, 0, 0, "2027-01-01T00:00:00Z"},
        {2027, 1, 1, 3, 0, 0, -8, "2026-12-31T19:00:00Z"}, // hour column -5
        {2027, 1, 1, 7, 59, 59, -8, "2026-12-31T23:59:59Z"},   {2027, 1, 1, 8, 0, 0, -8, "2027-01-01T00:00:00Z"},
        {2024, 3, 1, 2, 0, 0, -8, "2024-02-29T18:00:00Z"},
    };
    TelemetryHistory history;
    for (const Case& c : cases) {
        const CTime time = LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        // From the log line, and from the same update taken live.
        EXPECT_EQ(IsoUtc(Parsed(Line(0, time, c.offset)).utc), c.utc);
        history.AppendRecord(DistinctRecord(0), time.GetTime(), c.offset, "012:04:33:51", "N0CALL");
        EXPECT_EQ(IsoUtc(history.Samples().back().utc), c.utc);
    }
    const QStringList rows = FormatHistoryCsv(history.Samples(), {kMainVoltage}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(cases)) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[static_cast<qsizetype>(i) + 1], QStringLiteral("%1,7400").arg(cases[i].utc));
}

TEST(TelemetryHistory, ALiveSampleIsWhatItsLogLineReadsBack)
{
    const CTime time = LocalTime(2026, 7, 4, 23, 30, 1);
    for (const char* uptime : {"012:04:33:51", "Uptime is <unknown>", "01", ""}) {
        for (int seed : {0, 5, -3}) {
            const TlmSample live = SampleFromRecord(DistinctRecord(seed), time.GetTime(), 3, uptime, "N0CALL");
            const TlmSample logged = Parsed(Line(seed, time, 3, uptime));
            EXPECT_EQ(live.utc, logged.utc);
            EXPECT_EQ(live.callSign, logged.callSign);
            for (int q = 0; q < kQuantityCount; ++q) {
                const double a = live.values[static_cast<std::size_t>(q)];
                const double b = logged.values[static_cast<std::size_t>(q)];
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << Info(q).label << " " << uptime;
            }
        }
    }
}

TEST(TelemetryHistory, KeepsTheNewestUpToItsCapacity)
{
    TelemetryHistory history(3);
    for (int i = 0; i < 5; ++i)
        history.AppendRecord(DistinctRecord(i), 1'800'000'000 + i, 0, "", "N0CALL");
    ASSERT_EQ(history.Samples().size(), 3u);
    EXPECT_EQ(history.Samples().front().values[kMainVoltage], 7402);
    EXPECT_EQ(history.Samples().back().values[kMainVoltage], 7404);
}

TEST(TelemetryHistory, LoadingAFileSortsByTimeAndKeepsTheNewestLines)
{
    // A second run with another offset logged times before the first run's.
    const CTime t = LocalTime(2026, 5, 1, 12, 0, 0);
    const std::string text = std::string(kTelemetryLogHeader) + Line(0, t, 0) + Line(1, CTime(t.GetTime() + 60), 0) +
                             kTelemetryLogHeader + Line(2, CTime(t.GetTime() + 120), -2) +
                             Line(3, CTime(t.GetTime() + 180), -2) + "3, 1, 2026\n";
    LogFolder folder;
    const QString path = folder.Write("runs.tlm", text);

    TelemetryHistory history;
    const auto stats = history.Load(path);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->nSkipped, 1);
    std::vector<double> order;
    for (const TlmSample& s : history.Samples())
        order.push_back(s.values[kMainVoltage]);
    EXPECT_EQ(order, (std::vector<double>{7402, 7403, 7400, 7401}));

    TelemetryHistory small(2);
    ASSERT_TRUE(small.Load(path));
    ASSERT_EQ(small.Samples().size(), 2u);
    EXPECT_EQ(small.Samples().front().values[kMainVoltage], 7402);

    // An unreadable file leaves the history as it was.
    EXPECT_FALSE(history.Load(folder.Path("absent.tlm")));
    EXPECT_EQ(history.Samples().size(), 4u);
}

TEST(HistoryCsv, OneColumnPerQuantityUnderItsLabel)
{
    TelemetryHistory history;
    const CTime t = LocalTime(2026, 12, 31, 22, 15, 7);
    history.Append(Parsed(Line(0, t, 6)));
    history.Append(Parsed(Line(1, CTime(t.GetTime() + 1), 6, "Uptime is <unknown>")));
    LogFolder folder;
    const QString path = folder.Path("out.csv");
    ASSERT_TRUE(WriteHistoryCsv(path, history.Samples(), {kMainVoltage, kPlusY, kBattery1Temp, kUptime}));
    EXPECT_EQ(ReadText(path), "UTC,Main Voltage,+Y,Battery 1,Uptime\n"
                              "2027-01-01T04:15:07Z,7400,42,-10,1053231\n"
                              "2027-01-01T04:15:08Z,7401,43,-9,\n");
    EXPECT_FALSE(WriteHistoryCsv(folder.Path("no-such-folder/out.csv"), history.Samples(), {kMainVoltage}));
}
