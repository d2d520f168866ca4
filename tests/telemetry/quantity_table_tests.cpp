// Every list that is read off the table of quantities agrees with it: the
// decoder's fields, the log header's columns, the log line's values and the
// view's texts, entry by entry.
#include "quantity_table.h"
#include "telemetry_decoder.h"
#include "telemetry_lines.h"
#include "telemetry_log.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using nobrel::telemetry::CQuantity;
using nobrel::telemetry::kQuantityTable;

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(", ", from)) != std::string::npos; from = comma + 2)
        fields.push_back(text.substr(from, comma - from));
    fields.push_back(text.substr(from));
    return fields;
}

// Each field holds a value of its own that fits its width: entry i holds 10 + i.
TelemetryRecord DistinctRecord()
{
    TelemetryRecord r;
    std::memset(&r, 0, sizeof r);
    for (std::size_t i = 0; i < std::size(kQuantityTable); ++i) {
        const CQuantity& q = kQuantityTable[i];
        if (q.p8)
            r.*q.p8 = static_cast<std::int8_t>(10 + i);
        else
            r.*q.p32 = static_cast<std::int32_t>(10 + i);
    }
    return r;
}

} // namespace

TEST(QuantityTable, EachEntryIsDecodedFromItsKindAndOffsetAlone)
{
    for (const CQuantity& q : kQuantityTable) {
        if (q.nKind < 0)
            continue;
        SCOPED_TRACE(q.pszKey);
        BYTE frame[32] = {};
        frame[0] = static_cast<BYTE>(q.nKind);
        // 0x81 as a signed byte, as 0..255 and as the low byte of a 32-bit value differ.
        const BYTE value[4] = {0x81, 0x02, 0x03, 0x04};
        std::memcpy(frame + q.nOffset, value, static_cast<std::size_t>(q.nWidth));
        TelemetryRecord before;
        std::memset(&before, 0, sizeof before);
        TelemetryRecord after = before;
        const DWORD nLength = static_cast<DWORD>(q.nOffset + q.nWidth);
        EXPECT_NE(DecodeTelemetryFrame(frame, nLength, after), TELEMETRY_UNKNOWN_KIND);
        const std::int32_t expected = q.nWidth == 4 ? 0x04030281 : q.p8 ? -127 : 0x81;
        EXPECT_EQ(q.Value(after), expected);
        // One byte short of it, the field keeps its value.
        TelemetryRecord cut = before;
        EXPECT_EQ(DecodeTelemetryFrame(frame, nLength - 1, cut), TELEMETRY_SHORT);
        EXPECT_EQ(q.Value(cut), 0);
    }
}

TEST(QuantityTable, TheLogHeadersAndValuesStandInTheirColumns)
{
    const std::vector<std::string> header = Split(kTelemetryLogHeader);
    const TelemetryRecord r = DistinctRecord();
    const std::vector<std::string> line =
        Split(FormatTelemetryLogLine(r, CTime(86400 * 400), 0, "012:04:33:51", "N0CALL").str());
    ASSERT_EQ(header.size(), line.size());
    int nLogged = 0;
    for (const CQuantity& q : kQuantityTable) {
        if (q.nLogColumn == 0)
            continue;
        SCOPED_TRACE(q.pszKey);
        ++nLogged;
        const auto i = static_cast<std::size_t>(q.nLogColumn - 1);
        EXPECT_EQ(header.at(i), q.pszHeader);
        EXPECT_EQ(line.at(i), std::to_string(q.Value(r)));
    }
    // The clock before them, the uptime and the callsign after them.
    EXPECT_EQ(header.size(), static_cast<std::size_t>(6 + nLogged + 4 + 1));
}

TEST(QuantityTable, TheViewDrawsEachShownValueWithItsTextsInSlotOrder)
{
    const TelemetryRecord r = DistinctRecord();
    const CTelemetryLines lines = FormatTelemetryLines(r);
    for (int nLine = 0; nLine < nobrel::telemetry::kViewLines; ++nLine) {
        std::string expected;
        for (int nSlot = 0; nSlot < 8; ++nSlot)
            for (const CQuantity& q : kQuantityTable)
                if (q.nViewLine == nLine && q.nViewSlot == nSlot)
                    expected += std::string(q.pszViewBefore) + std::to_string(q.Value(r)) + q.pszViewAfter;
        EXPECT_EQ(lines.lines[nLine].str(), expected) << "line " << nLine;
    }
}
