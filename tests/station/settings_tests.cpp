// The serial settings in the settings file, and opening the port with them.
#include "station_fixture.h"

#include <cstring>

using nobrel::test::SettingsSection;
using nobrel::test::ShownBox;

namespace {

// Checks how the serial settings travel between the settings file, the document's DCB and a real
// port on a pseudo-terminal. A test writes the file first, then calls Open, which reads the
// settings and tries the port, and then looks at the document's members and the message boxes
// shown. CloseStation ends the document and writes the settings back only if they were marked
// dirty. Two sets of defaults are kept apart: the one installed when there is no configuration at
// all, and the one used for single missing values.
const ShownBox kNoRegistryData{"The registry does not contain serial port configuration data.\nDefault data will be "
                               "added to the registry.",
                               "No Registry Data", MB_ICONEXCLAMATION, false};
const ShownBox kPortUnavailable{"Unable to reserve communications port!", "Port Unavailable", MB_ICONERROR, false};

class Settings : public nobrel::test::StationTest {
protected:
    // Builds the document on the settings file as the test left it.
    void Open()
    {
        m_pDoc = new nobrel::test::TestStation;
        m_consumer = std::make_unique<nobrel::test::HandoffConsumer>(m_pDoc->Core());
        m_pDoc->SetWindow(m_consumer->Window());
    }
    // The device side of the simulated line, for tests that need a port that really opens. Others
    // name a port that does not exist, since the settings are read either way.
    std::string Port() const { return m_pht->SlavePath(); }
};

} // namespace

TEST_F(Settings, FirstRunInstallsDefaultsAndWritesThemOnClose)
{
    Open();
    // Not an exact count: if the machine has no usable COM1, a second box about the port follows.
    ASSERT_GE(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0], kNoRegistryData);
    EXPECT_EQ(Inside(*m_pDoc).m_strPort, "COM1");
    EXPECT_EQ(Inside(*m_pDoc).m_bSettingsDirty, 1);
    DWORD flags;
    // Bit-fields have no address, so the flag word is copied from byte 8, after DCBlength and
    // BaudRate. 0x2015 is fBinary (0x1), fOutxCtsFlow (0x4), fDtrControl 1 (0x10) and fRtsControl
    // 2 (0x2000), with the other flags clear.
    std::memcpy(&flags, reinterpret_cast<const BYTE*>(&Inside(*m_pDoc).m_dcb) + 8, 4);
    EXPECT_EQ(flags, 0x2015u);
    EXPECT_TRUE(SettingsSection("Communications").empty()); // nothing is written before the close
    CloseStation();

    const std::map<std::string, std::string> expected = {
        {"Port", "COM1"},           {"DCBLength", "28"},  {"DCBBaudRate", "38400"},
        {"fBinary", "1"},           {"fParity", "0"},     {"fOutxCtsFlow", "1"},
        {"fOutxDsrFlow", "0"},      {"fDtrControl", "1"}, {"fDsrSensitivity", "0"},
        {"fTXContinueOnXoff", "0"}, {"fOutX", "0"},       {"fInX", "0"},
        {"fErrorChar", "0"},        {"fNull", "0"},       {"fRtsControl", "2"},
        {"fAbortOnError", "0"},     {"XonLim", "65535"},  {"XoffLim", "65535"},
        {"ByteSize", "8"},          {"Parity", "0"},      {"StopBits", "0"},
        {"XonChar", "17"},          {"XoffChar", "19"},   {"ErrorChar", "0"},
        {"EofChar", "0"},           {"EvtChar", "0"}};
    // The whole section is compared, so an entry too many fails as surely as a missing or changed
    // one.
    EXPECT_EQ(SettingsSection("Communications"), expected);
}

TEST_F(Settings, CloseWithoutChangeWritesNothing)
{
    nobrel::test::WriteCommSettings(Port());
    const std::string before = nobrel::test::ReadSettings();
    Open();
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
    CloseStation();
    // The full text is compared, which also catches a rewrite that keeps the values but changes
    // their order or layout.
    EXPECT_EQ(nobrel::test::ReadSettings(), before);
}

TEST_F(Settings, StoredValuesAreReadThroughTheirWidths)
{
    struct Case {
        const char* entries;
        void (*check)(const DCB&);
    };
    // Values are cut to the width of their DCB member, not refused: 7 is binary 111 and leaves 3
    // in the two bits of fDtrControl, and 264 - 256 leaves 8 in the byte ByteSize.
    const Case cases[] = {
        {"fDtrControl=7\n", [](const DCB& d) { EXPECT_EQ(d.fDtrControl, 3u); }},
        {"ByteSize=264\n", [](const DCB& d) { EXPECT_EQ(d.ByteSize, 8); }},
        {"XonChar=-1\n", [](const DCB& d) { EXPECT_EQ(static_cast<BYTE>(d.XonChar), 0xFF); }},
        {"", [](const DCB& d) { EXPECT_EQ(d.BaudRate, 9600u); }}, // missing: the default, not the first-run value
        {"", [](const DCB& d) { EXPECT_EQ(d.XonChar, 12); }},
        {"DCBBaudRate=fast\n", [](const DCB& d) { EXPECT_EQ(d.BaudRate, 9600u); }}, // hand-edited garbage
    };
    for (const Case& c : cases) {
        // The Port entry keeps this from being a first run, which would install the other
        // defaults; its name opens nothing, so no device is needed.
        nobrel::test::WriteSettings("[Communications]\nPort=NoSuchPort\n" + std::string(c.entries));
        Open();
        SCOPED_TRACE(c.entries);
        c.check(Inside(*m_pDoc).m_dcb);
        // Neither a cut value nor a replaced one marks the settings dirty, so closing leaves a
        // hand edit in the file as it was.
        EXPECT_EQ(Inside(*m_pDoc).m_bSettingsDirty, 0);
        CloseStation();
    }
}

TEST_F(Settings, EachMissingValueTakesItsDefault)
{
    nobrel::test::WriteSettings("[Communications]\nPort=NoSuchPort\n");
    Open();
    const DCB& d = Inside(*m_pDoc).m_dcb;
    // Every member is widened to long long, so flags, words and characters fit one table. Many
    // values differ from the first run's: BaudRate is 9600 instead of 38400, fParity 1 instead of
    // 0, XonLim 1 instead of 65535.
    const struct {
        const char* member;
        long long read;
        long long expected;
    } rows[] = {
        {"DCBlength", d.DCBlength, 28},
        {"BaudRate", d.BaudRate, 9600},
        {"fBinary", d.fBinary, 1},
        {"fParity", d.fParity, 1},
        {"fOutxCtsFlow", d.fOutxCtsFlow, 1},
        {"fOutxDsrFlow", d.fOutxDsrFlow, 1},
        {"fDtrControl", d.fDtrControl, 1},
        {"fDsrSensitivity", d.fDsrSensitivity, 1},
        {"fTXContinueOnXoff", d.fTXContinueOnXoff, 1},
        {"fOutX", d.fOutX, 1},
        {"fInX", d.fInX, 1},
        {"fErrorChar", d.fErrorChar, 1},
        {"fNull", d.fNull, 0},
        {"fRtsControl", d.fRtsControl, 2},
        {"fAbortOnError", d.fAbortOnError, 1},
        {"XonLim", d.XonLim, 1},
        {"XoffLim", d.XoffLim, 1},
        {"ByteSize", d.ByteSize, 8},
        {"Parity", d.Parity, 0},
        {"StopBits", d.StopBits, 0},
        {"XonChar", d.XonChar, 12},
        {"XoffChar", d.XoffChar, 13},
        {"ErrorChar", d.ErrorChar, 32},
        {"EofChar", d.EofChar, 10},
        {"EvtChar", d.EvtChar, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.read, row.expected) << row.member;
    EXPECT_EQ(Inside(*m_pDoc).m_bSettingsDirty, 0);
}

TEST_F(Settings, ExtendedCharactersSurviveASaveAndLoad)
{
    nobrel::test::WriteCommSettings(Port());
    Open();
    Inside(*m_pDoc).m_dcb.XonChar = static_cast<char>(0xFF);
    Inside(*m_pDoc).m_dcb.XoffChar = static_cast<char>(0x80);
    // Writing to the DCB directly does not mark it as changed; without this the close would save
    // nothing.
    Inside(*m_pDoc).m_bSettingsDirty = 1;
    CloseStation();
    // Characters are stored as signed decimal numbers: 0xFF becomes -1 and 0x80 becomes -128.
    // Loading must bring back the same bytes, which are compared as BYTE so that the sign of char
    // plays no part.
    EXPECT_EQ(SettingsSection("Communications")["XonChar"], "-1");
    EXPECT_EQ(SettingsSection("Communications")["XoffChar"], "-128");
    Open();
    EXPECT_EQ(static_cast<BYTE>(Inside(*m_pDoc).m_dcb.XonChar), 0xFF);
    EXPECT_EQ(static_cast<BYTE>(Inside(*m_pDoc).m_dcb.XoffChar), 0x80);
}

TEST_F(Settings, PortNamesThatOpenNothing)
{
    struct Case {
        const char* settings;
        std::vector<ShownBox> boxes;
        const char* port;
    };
    // Only NONE in capitals counts as no configuration and brings in the defaults with COM1. In
    // small letters it is an ordinary port name, an empty entry is kept as an empty name, and an
    // existing file that is no serial device is refused like a missing port.
    const Case cases[] = {
        {"[Communications]\nPort=NONE\n", {kNoRegistryData, kPortUnavailable}, "COM1"},
        {"[Communications]\nPort=none\n", {kPortUnavailable}, "none"},
        {"[Communications]\nPort=\n", {kPortUnavailable}, ""},
        {"[Communications]\nPort=/etc/hostname\n", {kPortUnavailable}, "/etc/hostname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        nobrel::test::WriteSettings(c.settings);
        // One recorder serves all the cases, so the boxes of the previous one must go before Open
        // shows new ones.
        m_boxes.Clear();
        Open();
        EXPECT_EQ(Inside(*m_pDoc).m_strPort, c.port);
        // COM1 may exist on a machine; the others never open.
        if (std::string(c.port) != "COM1") {
            EXPECT_EQ(m_boxes.Shown(), c.boxes);
            EXPECT_EQ(Inside(*m_pDoc).m_hComm, INVALID_HANDLE_VALUE);
            EXPECT_EQ(Inside(*m_pDoc).m_bPortReady, 0);
        } else {
            // Only the box about the missing configuration is certain here; the second one in the
            // row depends on the machine.
            EXPECT_EQ(m_boxes.Shown().front(), c.boxes.front());
        }
        m_pDoc->StartReader(); // no port: the reader polls quietly until stopped
        CloseStation();
    }
}

TEST_F(Settings, RefusedLineSettingsAreReportedWithTheirErrorCode)
{
    // 9 fits the byte, so it survives loading and is refused only when the line settings are
    // applied. Code 87 is the Win32 error for an invalid parameter.
    nobrel::test::WriteSettings("[Communications]\nPort=" + Port() + "\nByteSize=9\n");
    Open();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0], (ShownBox{"Unable to set communications parameters!\n Error Code: 87",
                                            "Unable to set communications parameters", MB_ICONERROR, false}));
    EXPECT_NE(Inside(*m_pDoc).m_hComm, INVALID_HANDLE_VALUE); // the port stays open
    // An open handle alone does not make the port ready; the line settings must have been accepted
    // too.
    EXPECT_EQ(Inside(*m_pDoc).m_bPortReady, 0);
}

TEST_F(Settings, NullPortNameReloadsTheSettings)
{
    nobrel::test::WriteSettings("[Communications]\nPort=NULL\n");
    Open();
    // Read twice, still "NULL": the second open fails like any other name.
    EXPECT_EQ(Inside(*m_pDoc).m_strPort, "NULL");
    // A single box means that the first attempt is silent, and that NULL, unlike NONE, does not
    // install the first-run defaults.
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>{kPortUnavailable});
}

// Read back from the port before a reader runs: what opening left there.
TEST_F(Settings, OpeningSetsTheFiveTimeOuts)
{
    nobrel::test::WriteCommSettings(Port());
    Open();
    ASSERT_EQ(Inside(*m_pDoc).m_bPortReady, 1);
    // Filled with 99, which no expected value equals, so a member that the call left untouched
    // would show.
    COMMTIMEOUTS timeouts{99, 99, 99, 99, 99};
    ASSERT_TRUE(GetCommTimeouts(Inside(*m_pDoc).m_hComm, &timeouts));
    // With both read totals at 0, only a gap of 5 ms after a byte ends a read early; a read that
    // has received nothing keeps waiting.
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 5u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
    // A write may take 100 ms for each byte plus 50 ms, so 10 bytes get 1050 ms.
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 100u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 50u);
}
