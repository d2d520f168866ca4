// The port configuration dialog: its choices onto the line settings and back.
#include "comm_config_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>

#include <cstring>

#include <gtest/gtest.h>

using namespace nobrel::platform;

namespace {

// Zeroing first makes the unnamed fields known: the flow control bits, fRtsControl and fParity
// start at 0, even when a parity is passed in. XonChar 17 and the enabled DTR line are set so that
// a test can see later whether they were left alone.
DCB Settings(DWORD baud, BYTE bits, BYTE parity, BYTE stop)
{
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud, dcb.ByteSize = bits, dcb.Parity = parity, dcb.StopBits = stop;
    dcb.fBinary = 1, dcb.fDtrControl = DTR_CONTROL_ENABLE, dcb.XonChar = 17, dcb.XoffChar = 19;
    return dcb;
}

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both are kept
// at namespace scope rather than in a test body.
int g_argc = 1;
char g_arg0[] = "serial_dialog_tests";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

TEST(CommConfig, ChoicesMapOntoTheLineSettings)
{
    struct Case {
        PortChoices choices;
        // What the settings must hold afterwards.
        DWORD fOutxCtsFlow, fRtsControl, fOutX, fInX, fParity;
    };
    // The five rows take each parity once. fParity is expected to be 1 for whatever is not
    // NOPARITY, and fRtsControl leaves RTS_CONTROL_ENABLE only for hardware flow control.
    const Case cases[] = {
        {{38400, 8, NOPARITY, ONESTOPBIT, FlowControl::None}, 0, RTS_CONTROL_ENABLE, 0, 0, 0},
        {{9600, 7, EVENPARITY, TWOSTOPBITS, FlowControl::Hardware}, 1, RTS_CONTROL_HANDSHAKE, 0, 0, 1},
        {{57600, 8, ODDPARITY, ONESTOPBIT, FlowControl::XonXoff}, 0, RTS_CONTROL_ENABLE, 1, 1, 1},
        {{110, 5, MARKPARITY, ONE5STOPBITS, FlowControl::None}, 0, RTS_CONTROL_ENABLE, 0, 0, 1},
        {{921600, 6, SPACEPARITY, TWOSTOPBITS, FlowControl::Hardware}, 1, RTS_CONTROL_HANDSHAKE, 0, 0, 1},
    };
    for (const Case& c : cases) {
        DCB dcb = Settings(1200, 8, NOPARITY, ONESTOPBIT);
        // Stale flags from both kinds of flow control: the rows with FlowControl::None pass only
        // if ApplyChoices writes zeros too, instead of just setting what was chosen.
        dcb.fOutX = 1, dcb.fOutxCtsFlow = 1; // whatever was there before
        ApplyChoices(c.choices, dcb);
        SCOPED_TRACE(c.choices.baudRate);
        EXPECT_EQ(dcb.BaudRate, c.choices.baudRate);
        EXPECT_EQ(dcb.ByteSize, c.choices.dataBits);
        EXPECT_EQ(dcb.Parity, c.choices.parity);
        EXPECT_EQ(dcb.StopBits, c.choices.stopBits);
        EXPECT_EQ(dcb.fOutxCtsFlow, c.fOutxCtsFlow);
        EXPECT_EQ(dcb.fRtsControl, c.fRtsControl);
        EXPECT_EQ(dcb.fOutX, c.fOutX);
        EXPECT_EQ(dcb.fInX, c.fInX);
        EXPECT_EQ(dcb.fParity, c.fParity);
        EXPECT_EQ(dcb.XonChar, 17); // what the dialog does not show stays
        EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
        // Reading the same settings back has to give the choices that went in, so the two
        // functions are held to being inverses for each row.
        const PortChoices back = ChoicesFromDcb(dcb);
        EXPECT_EQ(back.baudRate, c.choices.baudRate);
        EXPECT_EQ(back.dataBits, c.choices.dataBits);
        EXPECT_EQ(back.parity, c.choices.parity);
        EXPECT_EQ(back.stopBits, c.choices.stopBits);
        EXPECT_EQ(back.flow, c.choices.flow);
    }
}

TEST(CommConfig, DialogOpensOnTheSettingsItIsGivenAndRestoresDefaults)
{
    // Widgets need a living QApplication and only one may exist at a time, so each dialog test
    // makes its own and lets it end with the test.
    QApplication app(g_argc, g_argv);
    DCB dcb = Settings(38400, 7, EVENPARITY, TWOSTOPBITS);
    // Both halves of hardware flow control are set, the same pair that ApplyChoices writes for
    // FlowControl::Hardware.
    dcb.fOutxCtsFlow = 1, dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    CommConfigForm form("COM1", dcb);
    EXPECT_EQ(form.windowTitle(), "COM1 Properties");
    EXPECT_EQ(form.m_pBaud->currentText(), "38400");
    EXPECT_EQ(form.m_pDataBits->currentText(), "7");
    EXPECT_EQ(form.m_pParity->currentText(), "Even");
    EXPECT_EQ(form.m_pStopBits->currentText(), "2");
    EXPECT_EQ(form.m_pFlow->currentText(), "Hardware");
    // Index 0 for 110 and the last index for 921600 pin both ends of the list of rates.
    EXPECT_EQ(form.m_pBaud->findText("110"), 0);
    EXPECT_EQ(form.m_pBaud->itemText(form.m_pBaud->count() - 1), "921600");

    // click() runs the connected slots before it returns, so the fields can be read on the next
    // line without an event loop.
    form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_EQ(form.m_pBaud->currentText(), "9600");
    EXPECT_EQ(form.m_pDataBits->currentText(), "8");
    EXPECT_EQ(form.m_pParity->currentText(), "None");
    EXPECT_EQ(form.m_pStopBits->currentText(), "1");
    EXPECT_EQ(form.m_pFlow->currentText(), "None");

    DCB odd = Settings(31250, 8, NOPARITY, ONESTOPBIT); // a rate the list lacks is offered as it is
    CommConfigForm other("/dev/ttyUSB0", odd);
    EXPECT_EQ(other.m_pBaud->currentText(), "31250");
    EXPECT_EQ(other.windowTitle(), "/dev/ttyUSB0 Properties");
}

// A long device path: the title fits beside the title bar's buttons, within the screen.
TEST(CommConfig, TheTitleOfALongPortNameIsNotCut)
{
    QApplication app(g_argc, g_argv);
    const DCB dcb = Settings(38400, 8, NOPARITY, ONESTOPBIT);
    CommConfigForm form("/dev/serial/by-id/usb-PHT_Serial_Adapter_A10KZP3X-if00-port0", dcb);
    // The width is read after show(), once the layout has given the window its size.
    form.show();
    QFont bold = form.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The title is measured in bold, then a quarter and six line heights are added for the rest of
    // the title bar. A title 400 pixels wide at a line height of 20 asks for 400 * 5 / 4 + 120 =
    // 620 pixels.
    EXPECT_GE(form.width(), metrics.horizontalAdvance(form.windowTitle()) * 5 / 4 + 6 * metrics.height());

    // With 2000 characters the rule for the title would ask for more than a usual screen has, so
    // here the screen's limit must win.
    CommConfigForm huge(QString(2000, QLatin1Char('x')), dcb);
    huge.show();
    EXPECT_LE(huge.width(), huge.screen()->availableGeometry().width());
}

TEST(CommConfig, CommConfigDialogReturnsTheChoiceOnlyWhenConfirmed)
{
    QApplication app(g_argc, g_argv);
    COMMCONFIG cc{};
    cc.dwSize = sizeof cc;
    cc.dcb = Settings(38400, 8, NOPARITY, ONESTOPBIT);
    // The handler plays the user: it gets the form, changes a field and returns the dialog's
    // result. This one changes the rate and then cancels, so a rate of 38400 afterwards shows that
    // nothing is copied back without a confirmation.
    SetCommConfigHandler([](CommConfigForm& form) {
        form.m_pBaud->setCurrentText("19200");
        return int{QDialog::Rejected};
    });
    EXPECT_FALSE(CommConfigDialogA("COM1", nullptr, &cc));
    EXPECT_EQ(cc.dcb.BaudRate, 38400u);
    SetCommConfigHandler([](CommConfigForm& form) {
        form.m_pBaud->setCurrentIndex(form.m_pBaud->findText("19200"));
        return int{QDialog::Accepted};
    });
    EXPECT_TRUE(CommConfigDialogA("COM1", nullptr, &cc));
    EXPECT_EQ(cc.dcb.BaudRate, 19200u);
    // The handler outlasts the call that set it, so it is taken away again before another test
    // runs.
    SetCommConfigHandler(nullptr);
}
