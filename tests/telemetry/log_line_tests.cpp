// The telemetry log's header and data lines.
#include "telemetry_log.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace {

// Takes the calendar year and a month from 1 to 12, where std::tm counts from 1900 and from 0:
// March 1999 becomes 99 and 2. With tm_isdst at -1 mktime works out daylight saving itself, so the
// hour given is the hour read back in the zone of the machine.
CTime LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second, tm.tm_isdst = -1;
    return CTime(std::mktime(&tm));
}

// Fields set to 99, 77 and 88 appear nowhere in the expected line, so a formatter that printed
// chUnlabelledTemp, nKind1Value or nKind9Value would be caught. Fields not named here stay 0 from
// the memset.
TelemetryRecord WorkedRecord()
{
    TelemetryRecord r;
    std::memset(&r, 0, sizeof r);
    r.nMainVoltage = 7421, r.nMainCurrent = 312, r.nAmpsInBatteries = -120;
    r.nPlusX = 41, r.nPlusY = 0, r.nPlusZ = 17, r.nMinusX = 3, r.nMinusY = 58;
    r.chBattery1Temp = 21, r.chBattery2Temp = 22, r.chCdsDcDcTemp = 18, r.chModeLDcDcTemp = 25, r.chEmpTemp = 19;
    r.chMbDcDcTemp = 20, r.chDeployer1Temp = 15, r.chDeployer2Temp = 16, r.chUnlabelledTemp = 99;
    r.chModeLPaTemp = 30;
    r.nCdsBoot = 2, r.nKorvexBoot = 1, r.nImagesAvailable = 4, r.chResetCount = 3;
    r.chModeLState = 1, r.chModeAState = 0, r.chKorvexState = 1, r.chCamerasState = 1, r.chPanelState = 1;
    r.nKind1Value = 77, r.nKind9Value = 88;
    return r;
}

} // namespace

// Fixes the order, the separators and the line end of the whole line, which a reader of the log
// depends on. The hour column is 10 + 6 = 16, and the uptime 012:04:33:51 fills four columns, its
// leading zeros kept.
TEST(LogLine, WorkedLineCharacterForCharacter)
{
    const CString line =
        FormatTelemetryLogLine(WorkedRecord(), LocalTime(1999, 3, 14, 10, 5, 9), 6, "012:04:33:51", "N0CALL");
    EXPECT_EQ(line, "3, 14, 1999, 16, 5, 9, 7421, 312, -120, 41, 0, 17, 3, 58, 21, 22, 18, 25, 19, 20, 15, 16, 30, "
                    "2, 1, 4, 3, 1, 0, 1, 1, 0, 1, 012, 04, 33, 51, N0CALL\n");
}

// The sum is not wrapped into a day and the date does not move with it: 22 + 6 is written as 28
// and 3 - 8 as -5, both still on December 31.
TEST(LogLine, HourIsThePlainSumOfLocalHourAndOffset)
{
    struct Case {
        int hour, minute, second, offset;
        const char* clock;
    };
    for (const Case& c : {Case{22, 15, 7, 6, "12, 31, 2026, 28, 15, 7, "},
                          Case{3, 0, 0, -8, "12, 31, 2026, -5, 0, 0, "}, Case{0, 0, 0, 0, "12, 31, 2026, 0, 0, 0, "}}) {
        const CString line = FormatTelemetryLogLine(WorkedRecord(), LocalTime(2026, 12, 31, c.hour, c.minute, c.second),
                                                    c.offset, "012:04:33:51", "N0CALL");
        // Only the start of the line is compared, as long as the expected text, so the other
        // columns do not matter here.
        EXPECT_EQ(line.Left(static_cast<int>(std::strlen(c.clock))), c.clock);
    }
}

// The columns are cut at fixed places, characters 0-2, 4-5, 7-8 and 10-11, whatever stands between
// them. "Uptime is <unknown>" thus gives "Upt", "me", "is" and "<u". A text that ends early gives
// shorter or empty columns: "012:04:3" leaves one character for the third and none for the fourth.
TEST(LogLine, UptimeColumnsTakeNoCharacterPastTheText)
{
    struct Case {
        const char* uptime;
        const char* columns;
    };
    for (const Case& c : {Case{"Uptime is <unknown>", "Upt, me, is, <u, "}, Case{"012:04:3", "012, 04, 3, , "},
                          Case{"01", "01, , , , "}, Case{"", ", , , , "}}) {
        const CString line = FormatTelemetryLogLine(WorkedRecord(), LocalTime(2026, 1, 1, 0, 0, 0), 0, c.uptime, "X");
        const std::string s = line.str();
        // The uptime columns stand just before the callsign, so they are found from the end; the 2
        // is the length of "X\n".
        EXPECT_EQ(s.substr(s.size() - std::strlen(c.columns) - 2), std::string(c.columns) + "X\n") << c.uptime;
    }
}

// CR, LF and NUL inside a column each become one space, so the columns keep their width and the
// line stays one line. Other bytes, even a comma or a tab, pass through.
TEST(LogLine, UptimeBytesThatWouldEndOrBreakTheLineAreSpacesAndTheRestStaysAsSent)
{
    struct Case {
        std::string uptime;
        const char* columns;
    };
    // In the first case CR and LF at places 3 and 6 are separators and vanish, while the LF at
    // place 11 lies in the last column and becomes the space in "5 ". The explicit length 12
    // carries the text past its NUL. The last case is split into pieces because a hex escape would
    // otherwise swallow the digit after it.
    const Case cases[] = {
        {"012\r04\n33:5\n", "012, 04, 33, 5 , "},
        {std::string("0\n2:\r\n:3\0:5\r", 12), "0 2,   , 3 , 5 , "},
        {"\n\n\n\r\r\r\r\r", "   ,   ,  , , "},
        {"0,2:\t4:\x7f"
         "3:\xff"
         "1",
         "0,2, \t4, \x7f"
         "3, \xff"
         "1, "},
    };
    for (const Case& c : cases) {
        // The length is passed along, since a plain C string would end at the first NUL.
        const CString line = FormatTelemetryLogLine(WorkedRecord(), LocalTime(2026, 1, 1, 0, 0, 0), 0,
                                                    CString(c.uptime.data(), static_cast<int>(c.uptime.size())), "X");
        const std::string s = line.str();
        EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1) << c.columns;
        EXPECT_EQ(s.find('\r'), std::string::npos) << c.columns;
        EXPECT_EQ(s.find('\0'), std::string::npos) << c.columns;
        EXPECT_EQ(s.substr(s.size() - std::strlen(c.columns) - 2), std::string(c.columns) + "X\n") << c.columns;
    }
}

// The same byte 0xF6 is written as -10 from a signed field and as 246 from an unsigned one. The
// callsign keeps its own comma, so that it can look like two columns; it is the last one.
TEST(LogLine, SignedAndUnsignedBytesAndTheCallsignAsEntered)
{
    TelemetryRecord r = WorkedRecord();
    r.chBattery1Temp = static_cast<std::int8_t>(0xF6);
    r.nImagesAvailable = 0xF6;
    const CString line = FormatTelemetryLogLine(r, LocalTime(2026, 1, 1, 0, 0, 0), 0, "", "<Unknown>, op");
    EXPECT_NE(line.str().find(", 58, -10, 22, "), std::string::npos);
    EXPECT_NE(line.str().find(", 2, 1, 246, 3, "), std::string::npos);
    EXPECT_EQ(line.str().substr(line.GetLength() - 16), ", <Unknown>, op\n");

    // A callsign that a hand-edited settings file broke over lines still ends one log line.
    const std::string broken("N0\r\nCA\0LL", 9);
    // CR, LF and NUL each turn into a space, so nine bytes stay nine characters.
    const CString one = FormatTelemetryLogLine(r, LocalTime(2026, 1, 1, 0, 0, 0), 0, "",
                                               CString(broken.data(), static_cast<int>(broken.size())));
    EXPECT_EQ(one.str().substr(one.GetLength() - 12), ", N0  CA LL\n");
}

// The space after the line break belongs to the header, so a data line appended right behind it
// starts one character in.
TEST(LogLine, HeaderEndsWithALineBreakAndOneSpace)
{
    const std::string header = kTelemetryLogHeader;
    EXPECT_EQ(header.substr(0, 40), "Month, Day, Year, Hour, Minute, Second, ");
    EXPECT_EQ(header.substr(header.size() - 10), "CallSign\n ");
    EXPECT_NE(header.find("+X, -X, +Y, -Y, +Z, "), std::string::npos);
    EXPECT_NE(header.find("CDC DC/DC Temp"), std::string::npos);
}
