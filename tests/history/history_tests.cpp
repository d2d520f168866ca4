// The history: live samples agree with the log, their UTC times whatever the
// offset, its bound, loading a file, and the CSV export.
#include "history_csv.h"
#include "log_clock.h"
#include "log_fixture.h"
#include "quantity_limits.h"
#include "telemetry_history.h"
#include "tlm_load.h"

#include <QDateTime>
#include <QFile>

#include <climits>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;
using nobrel::test::LocalTime;
using nobrel::test::LogFolder;

namespace {

// Checks that the two ways into the history agree: a record taken live through SampleFromRecord or
// AppendRecord, and the same record formatted as a log line and parsed back. Line makes such a
// line and Parsed reads it, so the formatter and the parser are tested against each other. The
// loading test writes these lines to a file, and the CSV tests compare the exported text. The
// calendar functions are held against Qt's own dates, and the quantities against the shared table.
std::string Line(int seed, const CTime& time, int offset, const char* uptime = "012:04:33:51")
{
    return FormatTelemetryLogLine(DistinctRecord(seed), time, offset, uptime, "N0CALL").str();
}

// The view borrows the characters of the line, which outlives it here. A line that is not data is
// reported but does not end the test, and a sample is still returned.
TlmSample Parsed(const std::string& line)
{
    TlmLine parsed = ParseTlmLine(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    EXPECT_EQ(parsed.kind, TlmLineKind::Data) << line;
    return parsed.sample;
}

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// expected text. Without the Text flag, line ends are compared as they were written.
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// DistinctRecord gives a main voltage of 7400 plus the seed, so this list shows which records were
// kept and in which order.
std::vector<std::int32_t> Voltages(const SampleColumns& samples)
{
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < samples.Size(); ++i)
        v.push_back(samples.Value(kMainVoltage, i));
    return v;
}

} // namespace

// The offset is the number of hours added to local time to reach UTC. The sum may pass 23 or fall
// below 0 and must then carry into day, month and year: 22 + 6 = 28 is hour 4 of 1 January, and 2
// - 8 = -6 on 1 March 2024 is hour 18 of 29 February.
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
    // One history takes all the cases, so its times step back and repeat: 2026-12-31T23:59:59Z
    // occurs three times. The rows below must still be one per sample, in the order appended.
    TelemetryHistory history;
    for (const Case& c : cases) {
        const CTime time = LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        // From the log line, and from the same update taken live.
        EXPECT_EQ(IsoUtc(Parsed(Line(0, time, c.offset)).utc), c.utc);
        history.AppendRecord(DistinctRecord(0), time.GetTime(), c.offset, "012:04:33:51");
        EXPECT_EQ(IsoUtc(history.Samples().Back().utc), c.utc);
    }
    const QString csv = QString::fromUtf8(CsvRows(history.Samples(), {kMainVoltage}, 0, history.Samples().Size()));
    // Each row ends in a newline, so a plain split would add an empty last part and spoil the
    // count.
    const QStringList rows = csv.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[static_cast<qsizetype>(i)], QStringLiteral("%1,7400").arg(cases[i].utc));
}

TEST(UtcColumn, AnyOffsetTheSettingsHoldGivesATime)
{
    // The local date at 00:00 plus the hour and the offset, in 64 bits.
    const CTime time = LocalTime(2026, 7, 4, 23, 30, 1);
    // The local date is read as if it were UTC; the hour and the offset are added to it below.
    const std::int64_t midnight = QDateTime(QDate(2026, 7, 4), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    // INT_MAX - 23 is the largest offset whose sum with hour 23 still fits an int, while INT_MAX
    // itself would overflow one.
    for (int offset : {INT_MAX, INT_MIN, INT_MAX - 23, INT_MIN + 1, 1000, -1000}) {
        const TlmSample s = SampleFromRecord(DistinctRecord(0), time.GetTime(), offset, "012:04:33:51");
        // The offset is widened before the addition. With INT_MAX the sum is 2147483670 hours,
        // some 7.7 million million seconds, or about 245,000 years ahead.
        EXPECT_EQ(s.utc, midnight + (23 + std::int64_t{offset}) * 3600 + 30 * 60 + 1) << offset;
        EXPECT_FALSE(IsoUtc(s.utc).isEmpty());
    }
}

TEST(LogClock, DatesAgreeWithQtsCalendar)
{
    // Every day around the leap years that matter, and far ones.
    for (int year : {1, 4, 100, 1582, 1900, 1969, 1970, 2000, 2024, 2100, 9999}) {
        // Walks day by day until the year changes, so 29 February is covered just where Qt has
        // one. Qt applies the Gregorian rules to 1582 as well, so no days are missing there.
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
            const std::int64_t utc = QDateTime(d, QTime(13, 14, 15), Qt::UTC).toSecsSinceEpoch();
            // ASSERT ends the test at the first wrong day; a wrong leap rule would otherwise be
            // reported day after day.
            ASSERT_EQ(UtcFromLogClock(year, d.month(), d.day(), 13, 14, 15), utc) << d.toString().toStdString();
            const CivilTime c = CivilFromUtc(utc);
            ASSERT_EQ(QDate(static_cast<int>(c.nYear), c.nMonth, c.nDay), d);
            ASSERT_EQ(IsoUtc(utc), d.toString(Qt::ISODate) + "T13:14:15Z");
        }
        // The day after the last of February must be refused, not carried into March: 30 in 2000,
        // 29 in 1900.
        EXPECT_FALSE(UtcFromLogClock(year, 2, QDate::isLeapYear(year) ? 30 : 29, 0, 0, 0));
    }
    // Months 0 and 13 are refused too, not taken as a month of the neighbouring year.
    EXPECT_FALSE(UtcFromLogClock(2026, 0, 1, 0, 0, 0));
    EXPECT_FALSE(UtcFromLogClock(2026, 13, 1, 0, 0, 0));
    // The large number is 1 January of year 1, so one day less is the last day of year 0. Year 0
    // is a leap year of 366 days, which is why 367 days back reach 31 December of year -1.
    EXPECT_EQ(IsoUtc(-62135596800 - 86400), "0000-12-31T00:00:00Z");
    EXPECT_EQ(IsoUtc(-62135596800 - 367 * 86400), "-0001-12-31T00:00:00Z");
}

TEST(TelemetryHistory, ALiveSampleIsWhatItsLogLineReadsBack)
{
    const CTime time = LocalTime(2026, 7, 4, 23, 30, 1);
    // Uptimes with line breaks, tabs or blanks among the digits. The array must outlive the loop,
    // which holds pointers into its strings.
    const std::string odd[] = {std::string("012:\n4:3\r:5\0", 12), "012: 4:33 :51", "\t12:04:33:51", "012:\v4:33:51"};
    for (const char* uptime : {"012:04:33:51", "Uptime is <unknown>", "01", "", odd[0].c_str(), odd[1].c_str(),
                               odd[2].c_str(), odd[3].c_str()}) {
        for (int seed : {0, 5, -3}) {
            // 23:30:01 with offset 3 passes midnight, so the carried date has to agree as well as
            // the values.
            const TlmSample live = SampleFromRecord(DistinctRecord(seed), time.GetTime(), 3, uptime);
            // Whole samples are compared, so an odd uptime must be read, or refused, in the same
            // way on both paths.
            EXPECT_EQ(live, Parsed(Line(seed, time, 3, uptime))) << uptime << " " << seed;
        }
    }
}

TEST(TelemetryHistory, KeepsTheNewestUpToItsCapacity)
{
    // Across several chunks, so that whole chunks go.
    const std::size_t capacity = SampleColumns::kChunkSize * 2 + 5;
    TelemetryHistory history(capacity);
    // Three times the capacity and 17 more, so the oldest sample left is number 2 * capacity + 17.
    const int total = static_cast<int>(capacity) * 3 + 17;
    for (int i = 0; i < total; ++i)
        history.AppendRecord(DistinctRecord(i), 1'800'000'000 + i, 0, "");
    const SampleColumns& s = history.Samples();
    ASSERT_EQ(s.Size(), capacity);
    EXPECT_EQ(s.Value(kMainVoltage, 0), 7400 + total - static_cast<int>(capacity));
    EXPECT_EQ(s.Back().values[kMainVoltage], 7400 + total - 1);
    EXPECT_EQ(s.Time(capacity - 1), 1'800'000'000 + total - 1);
    // Some 124 bytes a sample, and no chunk kept beyond those in use and one spare.
    EXPECT_LE(s.MemoryBytes(), (capacity + 2 * SampleColumns::kChunkSize) * 130);
}

TEST(TelemetryHistory, LoadingAFileSortsByTimeAndKeepsTheNewestLines)
{
    // A second run with another offset logged times before the first run's.
    const CTime t = LocalTime(2026, 5, 1, 12, 0, 0);
    // The offsets put the second run first in UTC: 12:00 and 12:01 stay as they are, while 12:02
    // and 12:03 with -2 become 10:02 and 10:03. The last line stops after three fields.
    const std::string text = std::string(kTelemetryLogHeader) + Line(0, t, 0) + Line(1, CTime(t.GetTime() + 60), 0) +
                             kTelemetryLogHeader + Line(2, CTime(t.GetTime() + 120), -2) +
                             Line(3, CTime(t.GetTime() + 180), -2) + "3, 1, 2026\n";
    LogFolder folder;
    const QString path = folder.Write("runs.tlm", text);

    const auto load = LoadTlmFile(path, 100);
    ASSERT_TRUE(load);
    // The short line is the one skipped; the two header lines do not count.
    EXPECT_EQ(load->stats.nSkipped, 1);
    EXPECT_TRUE(load->samples.IsSorted());
    EXPECT_EQ(Voltages(load->samples), (std::vector<std::int32_t>{7402, 7403, 7400, 7401}));

    // With room for two, the last two lines of the file are kept, not the two latest times: 7402
    // and 7403 lie about two hours before 7400 and 7401.
    const auto small = LoadTlmFile(path, 2);
    ASSERT_TRUE(small);
    EXPECT_EQ(Voltages(small->samples), (std::vector<std::int32_t>{7402, 7403}));
    EXPECT_FALSE(LoadTlmFile(folder.Path("absent.tlm"), 100));
}

TEST(HistoryCsv, OneColumnPerQuantityUnderItsLabel)
{
    TelemetryHistory history;
    const CTime t = LocalTime(2026, 12, 31, 22, 15, 7);
    history.Append(Parsed(Line(0, t, 6)));
    // This sample has no uptime, so its row must end in a bare comma: the cell is empty but the
    // column stays.
    history.Append(Parsed(Line(1, CTime(t.GetTime() + 1), 6, "Uptime is <unknown>")));
    LogFolder folder;
    const QString path = folder.Path("out.csv");
    ASSERT_EQ(WriteHistoryCsv(path, history.Samples(), {kMainVoltage, kPlusY, kBattery1Temp, kUptime}),
              CsvResult::Written);
    // Columns follow the order of the list passed in, and +Y, which has no unit, gets no brackets.
    // The uptime 012:04:33:51 is 12 * 86400 + 4 * 3600 + 33 * 60 + 51 = 1053231 seconds.
    EXPECT_EQ(ReadText(path), "UTC,Main Voltage (mV),+Y,Battery 1 (\u00b0C),Uptime (s)\n"
                              "2027-01-01T04:15:07Z,7400,42,-10,1053231\n"
                              "2027-01-01T04:15:08Z,7401,43,-9,\n");
    EXPECT_EQ(WriteHistoryCsv(folder.Path("no-such-folder/out.csv"), history.Samples(), {kMainVoltage}),
              CsvResult::Failed);

    // Cancelled, the file already there stays as it was.
    JobControl cancel;
    // Set before the call, so the export finds itself cancelled from the start.
    cancel.bCancel = true;
    EXPECT_EQ(WriteHistoryCsv(path, history.Samples(), {kMainVoltage}, &cancel), CsvResult::Cancelled);
    // The cancelled call asked for one column only, so a heading that goes on with +Y must come
    // from the first export.
    EXPECT_TRUE(ReadText(path).startsWith("UTC,Main Voltage (mV),+Y"));
}

// The history's quantities, samples and default limits are those of the
// table of quantities, entry by entry.
TEST(HistoryQuantities, AgreeWithTheTableOfQuantities)
{
    const TelemetryRecord r = DistinctRecord(3);
    const TlmSample s = SampleFromRecord(r, LocalTime(2026, 12, 22, 3, 14, 5).GetTime(), 0, "012:04:33:51");
    const LimitsTable limits = DefaultLimits();
    // Stops before kUptime, which comes from the uptime text and not from the record, and is
    // checked on its own below.
    for (int q = 0; q < kUptime; ++q) {
        const nobrel::telemetry::CQuantity& e = nobrel::telemetry::kQuantityTable[q];
        // Adds the entry's key to a failure message, which would otherwise not say which quantity
        // was wrong.
        SCOPED_TRACE(e.pszKey);
        EXPECT_EQ(Info(q).nColumn, e.nLogColumn);
        // STREQ compares the characters, so two separate copies of the same text count as equal.
        EXPECT_STREQ(Info(q).header, e.pszHeader);
        EXPECT_STREQ(Info(q).label, e.pszLabel);
        EXPECT_STREQ(Info(q).unit, e.pszUnit);
        EXPECT_EQ(s.values[static_cast<std::size_t>(q)], e.Value(r));
        const Limits& l = limits[static_cast<std::size_t>(q)];
        EXPECT_EQ(l.alarmLow, e.limits.alarmLow);
        EXPECT_EQ(l.warnHigh, e.limits.warnHigh);
        EXPECT_EQ(l.plausibleLow, e.limits.plausibleLow);
        EXPECT_EQ(l.plausibleHigh, e.limits.plausibleHigh);
    }
    // Worked from the inside out: 292 hours, 17553 minutes, 1053231 seconds.
    EXPECT_EQ(s.values[kUptime], ((12 * 24 + 4) * 60 + 33) * 60 + 51);
}
