// Settings files full of garbage: the document builds on them, takes the
// defaults where a value is garbage, and the station works on.
#include "station_fixture.h"

#include "comm_settings_values.h"

#include "phtsim/frames.h"

#include <cstring>
#include <random>

namespace {

using nobrel::test::ShownBox;

const ShownBox kNoRegistryData{"The registry does not contain serial port configuration data.\nDefault data will be "
                               "added to the registry.",
                               "No Registry Data", MB_ICONEXCLAMATION, false};

// Each name's place picks its bad value, by index modulo 18: Parity, at index 18, gets "fast"
// again like DCBLength, and EvtChar, at 24, gets "12abc". Adding or moving an entry in either list
// changes the pairs after it.
const char* const kDcbValueNames[] = {
    "DCBLength",   "DCBBaudRate",     "fBinary",           "fParity",  "fOutxCtsFlow", "fOutxDsrFlow",
    "fDtrControl", "fDsrSensitivity", "fTXContinueOnXoff", "fOutX",    "fInX",         "fErrorChar",
    "fNull",       "fRtsControl",     "fAbortOnError",     "XonLim",   "XoffLim",      "ByteSize",
    "Parity",      "StopBits",        "XonChar",           "XoffChar", "ErrorChar",    "EofChar",
    "EvtChar"};

// What people and broken editors leave behind: nothing of it is a number.
const char* const kBadValues[] = {"fast",         "",           "1e3",         "0x1C",     "99999999999",
                                  "-99999999999", "12abc",      "7,8",         "\\x41",    "@Variant(\\0\\0\\0\\x7f)",
                                  "true",         "--1",        "1 2",         "\xff\xfe", "NaN",
                                  "\"\"",         "@Invalid()", "\xe2\x88\x9e"};

// Keeps the low eight bits of each draw, so zero bytes and line ends can turn up anywhere in the
// result.
std::string RandomBytes(std::mt19937& random, std::size_t n)
{
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

// Lines that look like a settings file to a parser: sections, keys, escapes,
// quotes, stray bytes, but no "Communications" section.
std::string IniShapedGarbage(std::mt19937& random, std::size_t lines)
{
    const char* const pieces[] = {"[",         "]",    "=",        "\\",   "\"",
                                  ";",         "#",    "\r",       "\t",   ",",
                                  "@Variant(", ")",    "%",        "User", "Recent File List",
                                  "General",   "Port", "CallSign", "\\x",  "\\0"};
    std::string s;
    for (std::size_t i = 0; i < lines; ++i) {
        // A line takes 0 to 7 pieces, so it can be empty. About one piece in three is a run of 1
        // to 6 random bytes, which may itself hold a line end: `lines` is the least number of
        // lines, not the exact one.
        for (std::size_t k = random() % 8; k > 0; --k)
            s += random() % 3 == 0 ? RandomBytes(random, 1 + random() % 6) : pieces[random() % std::size(pieces)];
        s += '\n';
    }
    return s;
}

// Compares every byte, padding and reserved fields included, so both structures must have been
// filled completely, not just in their named fields.
bool SameDcb(const DCB& a, const DCB& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class GarbageSettings : public nobrel::test::StationTest {
protected:
    // Builds the station on whatever settings the test has already written, and leaves the reader
    // stopped. The boxes are cleared first because the constructor may show one, which the tests
    // then look for.
    void Open()
    {
        m_boxes.Clear();
        m_pDoc = new nobrel::test::TestStation;
        m_consumer = std::make_unique<nobrel::test::HandoffConsumer>(m_pDoc->Core());
        m_pDoc->SetWindow(m_consumer->Window());
    }
};

} // namespace

TEST_F(GarbageSettings, RandomBytesGiveTheFirstRunDefaultsWhichAreThenWrittenAndReadBack)
{
    DCB firstRun;
    FirstRunDcb(firstRun);
    // One generator with a fixed seed runs through all six rounds: each round gets different
    // garbage, yet a failing round comes back the same on the next run.
    std::mt19937 random(1222);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Even rounds write 4096 raw bytes, odd rounds 200 lines that resemble settings.
        nobrel::test::WriteSettings(round % 2 ? IniShapedGarbage(random, 200) : RandomBytes(random, 4096));
        Open();
        ASSERT_GE(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0], kNoRegistryData);
        EXPECT_EQ(Inside(*m_pDoc).m_strPort, "COM1");
        EXPECT_TRUE(SameDcb(Inside(*m_pDoc).m_dcb, firstRun));
        CloseStation(); // writes the defaults into what the garbage left

        Open();
        // Other boxes may still appear here; the count is tested first so that an empty list is
        // not indexed.
        EXPECT_TRUE(m_boxes.Count() == 0 || m_boxes.Shown()[0] != kNoRegistryData);
        EXPECT_EQ(Inside(*m_pDoc).m_strPort, "COM1");
        EXPECT_TRUE(SameDcb(Inside(*m_pDoc).m_dcb, firstRun));
        EXPECT_EQ(Inside(*m_pDoc).m_bSettingsDirty, 0);
        CloseStation();
    }
}

TEST_F(GarbageSettings, HandEditedBadValuesReadAsTheirDefaultsAndTheStationRuns)
{
    const std::string port = "[Communications]\nPort=" + m_pht->SlavePath() + "\n";
    nobrel::test::WriteSettings(port);
    Open();
    const DCB defaults = Inside(*m_pDoc).m_dcb; // a stored port, no values: each value's default
    // Closed before the edited file is written, since closing can write settings and would then
    // overwrite the edits.
    CloseStation();

    std::string edited = port;
    for (std::size_t i = 0; i < std::size(kDcbValueNames); ++i)
        edited += std::string(kDcbValueNames[i]) + "=" + kBadValues[i % std::size(kBadValues)] + "\n";
    // The bad values continue the section that `port` opened, so [User] has to come after them.
    nobrel::test::WriteSettings(edited + "[User]\nCallSign=\xff\nUTCOffset=eleven\n");
    Open();
    EXPECT_TRUE(SameDcb(Inside(*m_pDoc).m_dcb, defaults));
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);

    m_pDoc->StartReader();
    m_pht->Send(phtsim::ResetCountFrame(7)); // no byte of it is an XON or XOFF of these settings
    ASSERT_TRUE(WaitForHandoffs(1));
    EXPECT_EQ(m_consumer->m_handoffs.front(), (nobrel::test::Handoff{WM_DOWNLINK_TELEMETRY, {14, 7}}));
}
