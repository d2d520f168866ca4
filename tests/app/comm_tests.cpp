// Edit > Communications: the port by name and its line settings.
#include "app_fixture.h"

#include "comm_config_dialog.h"
#include "comm_settings_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <algorithm>
#include <iterator>

using namespace nobrel::test;

namespace {

class Comm : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_dcb = Inside(*Doc()).m_dcb;
        Inside(*Doc()).m_bSettingsDirty = 0;
    }
    void TearDown() override
    {
        // Back to phtsim's port with the settings the test found.
        DialogAnswers answers([](CDialog& dlg) {
            Type(dlg, IDC_PORT_COMBO, Pht().SlavePath().c_str());
            nobrel::platform::ClickButton(dlg, IDOK);
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_EDIT_COMMUNICATIONS);
        Inside(*Doc()).m_dcb = m_dcb;
        SetCommState(Inside(*Doc()).m_hComm, &Inside(*Doc()).m_dcb);
        Inside(*Doc()).m_bSettingsDirty = 0;
        nobrel::platform::SetCommConfigHandler(nullptr);
    }
    // Runs the command with a handler for the settings dialog.
    static void RunDialog(const std::function<INT_PTR(CDialog&)>& handler)
    {
        DialogAnswers answers(handler);
        Frame()->ExecuteCommand(ID_EDIT_COMMUNICATIONS);
    }
    static DWORD DeviceBaud()
    {
        DCB dcb{};
        GetCommState(Inside(*Doc()).m_hComm, &dcb);
        return dcb.BaudRate;
    }
    DCB m_dcb{};
};

// Chooses this rate in the port configuration dialog and confirms.
void ConfigureBaud(DWORD baud)
{
    nobrel::platform::SetCommConfigHandler([baud](nobrel::platform::CommConfigForm& form) {
        auto choices = form.Choices();
        choices.baudRate = baud;
        form.SetChoices(choices);
        return int{QDialog::Accepted};
    });
}

// All 25 stored line settings, each at a value that neither a zeroed record
// nor the device's own report gives back: data bits, parity and a DTR mode
// that a pseudo-terminal cannot hold, XON/XOFF (which opening a port turns
// off unless it was asked for), and everything termios has no place for.
const std::pair<const char*, int> kStoredLine[] = {
    {"DCBLength", 28},
    {"DCBBaudRate", 19200},
    {"fBinary", 1},
    {"fParity", 1},
    {"fOutxCtsFlow", 0},
    {"fOutxDsrFlow", 1},
    {"fDtrControl", 2},
    {"fDsrSensitivity", 1},
    {"fTXContinueOnXoff", 1},
    {"fOutX", 1},
    {"fInX", 1},
    {"fErrorChar", 1},
    {"fNull", 1},
    {"fRtsControl", 1},
    {"fAbortOnError", 1},
    {"XonLim", 2048},
    {"XoffLim", 512},
    {"ByteSize", 7},
    {"Parity", 2},
    {"StopBits", 2},
    {"XonChar", 17},
    {"XoffChar", 19},
    {"ErrorChar", -2},
    {"EofChar", 26},
    {"EvtChar", 10},
};

// The station takes the settings file as at a start: loaded, port reopened.
void LoadStoredLine()
{
    std::string text = "[Communications]\nPort=" + Pht().SlavePath() + "\n";
    for (const auto& [name, value] : kStoredLine)
        text += std::string(name) + "=" + std::to_string(value) + "\n";
    WriteSettings(text);
    Doc()->StopReader();
    CloseHandle(Inside(*Doc()).m_hComm);
    Doc()->LoadCommSettings();
    Doc()->OpenCommPort();
    Doc()->StartReader();
}

} // namespace

TEST_F(Comm, PortSettingsConfirmedUnchangedKeepsEveryStoredValue)
{
    const std::string saved = ReadSettings();
    LoadStoredLine();
    ASSERT_EQ(Inside(*Doc()).m_bPortReady, 1);
    Inside(*Doc()).m_bSettingsDirty = 0;
    nobrel::platform::SetCommConfigHandler([](nobrel::platform::CommConfigForm&) { return int{QDialog::Accepted}; });
    RunDialog([](CDialog& dlg) {
        nobrel::platform::ClickButton(dlg, IDC_PORT_SETTINGS);
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{IDOK};
    });
    EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 0);
    EXPECT_EQ(DeviceBaud(), 19200u);
    Doc()->SaveCommSettings(); // what a close would write, were anything marked
    const std::map<std::string, std::string> stored = SettingsSection("Communications");
    for (const auto& [name, value] : kStoredLine) {
        const auto it = stored.find(name);
        EXPECT_EQ(it == stored.end() ? "missing" : it->second, std::to_string(value)) << name;
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
    WriteSettings(saved);
}

TEST_F(Comm, OkWithoutChangeMarksNothingAndTelemetryResumes)
{
    RunDialog([](CDialog& dlg) {
        EXPECT_EQ(Text(dlg, IDC_PORT_COMBO), Pht().SlavePath().c_str());
        // The template's names, the port in use (a pseudo-terminal here) and
        // every serial device this machine has, each once.
        std::vector<std::string> wanted = {"COM1", "COM2", "COM3", "COM4", Pht().SlavePath()};
        for (const std::string& device : nobrel::platform::EnumerateSerialPorts())
            wanted.push_back(device);
        CComboBox combo;
        combo.Attach(dlg.GetDlgItem(IDC_PORT_COMBO)->GetWidget());
        std::vector<std::string> listed;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString entry;
            combo.GetLBText(i, entry);
            listed.push_back(entry.str());
        }
        combo.Detach();
        // The template's names, in order among themselves, and what this machine has.
        std::vector<std::string> named;
        std::copy_if(listed.begin(), listed.end(), std::back_inserter(named),
                     [](const std::string& entry) { return entry.starts_with("COM"); });
        EXPECT_EQ(named, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
        std::sort(wanted.begin(), wanted.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, wanted);
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{IDOK};
    });
    EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 0);
    EXPECT_EQ(Inside(*Doc()).m_bReaderRun, 1);
    SendTelemetry({phtsim::KorvexBootFrame(9)});
    EXPECT_EQ(Inside(*Doc()).m_telemetry.nKorvexBoot, 9);
}

TEST_F(Comm, CancelAfterChangesAppliesNothingAndUndoesTheDevice)
{
    phtsim::Terminal other;
    ConfigureBaud(9600);
    RunDialog([&](CDialog& dlg) {
        nobrel::platform::ClickButton(dlg, IDC_PORT_SETTINGS); // configures the port the dialog opened with
        Type(dlg, IDC_PORT_COMBO, other.SlavePath().c_str());
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 0);
    EXPECT_EQ(Inside(*Doc()).m_strPort, Pht().SlavePath().c_str());
    EXPECT_EQ(Inside(*Doc()).m_dcb.BaudRate, m_dcb.BaudRate);
    EXPECT_EQ(DeviceBaud(), m_dcb.BaudRate);
}

TEST_F(Comm, TypedNamesAreTakenAsTypedAndCaseCounts)
{
    const std::string saved = ReadSettings();
    // From "COM1" to "com1" is a change of name, stored as typed.
    for (const char* name : {"COM5", "/dev/nobrel-typed-port", "COM1", "com1"}) {
        RunDialog([name](CDialog& dlg) {
            Type(dlg, IDC_PORT_COMBO, name);
            nobrel::platform::ClickButton(dlg, IDOK);
            return INT_PTR{IDOK};
        });
        EXPECT_EQ(Inside(*Doc()).m_strPort, name);
        EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 1) << name;
        Inside(*Doc()).m_bSettingsDirty = 0;
    }
    Doc()->SaveCommSettings(); // what a close would write
    AfxGetApp()->GetProfileStore().Flush();
    EXPECT_EQ(SettingsSection("Communications")["Port"], "com1");
    WriteSettings(saved);
    m_boxes.Clear();
}

TEST_F(Comm, PortSettingsTwiceStartsFromWhatTheFirstApplied)
{
    std::vector<DWORD> seen;
    nobrel::platform::SetCommConfigHandler([&](nobrel::platform::CommConfigForm& form) {
        seen.push_back(form.Choices().baudRate);
        auto choices = form.Choices();
        choices.baudRate = 19200;
        form.SetChoices(choices);
        return int{QDialog::Accepted};
    });
    RunDialog([](CDialog& dlg) {
        nobrel::platform::ClickButton(dlg, IDC_PORT_SETTINGS);
        nobrel::platform::ClickButton(dlg, IDC_PORT_SETTINGS);
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{IDOK};
    });
    EXPECT_EQ(seen, (std::vector<DWORD>{m_dcb.BaudRate, 19200}));
    EXPECT_EQ(Inside(*Doc()).m_dcb.BaudRate, 19200u);
    EXPECT_EQ(DeviceBaud(), 19200u);
    EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 1);
}

// A by-id path is longer than the box: the list opens as wide as its longest
// entry and the box's tooltip is the whole name. Alt+C, the label's
// mnemonic, moves to the box and leaves the dialog open.
TEST_F(Comm, ThePortBoxShowsWholeNamesAndAltCMovesToIt)
{
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A601XYZ-if00-port0";
    RunDialog([&](CDialog& dlg) {
        auto* box = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_PORT_COMBO)->GetWidget());
        EXPECT_EQ(box->toolTip().toStdString(), Pht().SlavePath());
        dlg.GetWidget()->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dlg.GetWidget(); }));
        dlg.GetDlgItem(IDC_PORT_SETTINGS)->SetFocus();
        QTest::keyClick(dlg.GetWidget(), Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(dlg.IsEnded());

        Type(dlg, IDC_PORT_COMBO, byId.c_str());
        EXPECT_EQ(box->toolTip().toStdString(), byId);
        CComboBox combo;
        combo.Attach(box);
        combo.AddString(byId.c_str());
        combo.Detach();
        EXPECT_GE(box->view()->minimumWidth(),
                  box->view()->fontMetrics().horizontalAdvance(QString::fromStdString(byId)));
        EXPECT_LT(box->width(), box->view()->minimumWidth()); // the box itself keeps its template's width
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    EXPECT_EQ(Inside(*Doc()).m_strPort, Pht().SlavePath().c_str());
}

TEST_F(Comm, NewSettingsStayWhenThePortCannotBeReopened)
{
    ConfigureBaud(4800);
    RunDialog([](CDialog& dlg) {
        nobrel::platform::ClickButton(dlg, IDC_PORT_SETTINGS);
        Type(dlg, IDC_PORT_COMBO, "/dev/nobrel-gone");
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{IDOK};
    });
    EXPECT_EQ(Inside(*Doc()).m_hComm, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Inside(*Doc()).m_dcb.BaudRate, 4800u);
    EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 1);
    const std::vector<ShownBox> expected = {
        {"Unable to reserve communications port!", "Port Unavailable", MB_ICONERROR, false}};
    EXPECT_EQ(m_boxes.Shown(), expected);
    EXPECT_EQ(Inside(*Doc()).m_bReaderRun, 1); // polling a port that is not there
}

TEST_F(Comm, PortSettingsOnAPortThatCannotBeOpenedSaysSo)
{
    RunDialog([this](CDialog& dlg) {
        // Another program holds it: the station's own port is closed while the dialog runs, so hold it here.
        HANDLE hHeld =
            CreateFileA(Pht().SlavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(hHeld, INVALID_HANDLE_VALUE);
        nobrel::platform::ClickButton(dlg, IDC_PORT_SETTINGS);
        CloseHandle(hHeld);
        EXPECT_EQ(m_boxes.Captions(), std::vector<std::string>{"Port Unavailable"});
        EXPECT_FALSE(dlg.IsEnded());
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{IDOK};
    });
    EXPECT_EQ(Inside(*Doc()).m_bSettingsDirty, 0);
}
