/*
 * Shows a port's line settings as five drop-down lists and writes the accepted choices back to the
 * caller's DCB. CommConfigDialogA builds the form from the DCB, runs it or hands it to the
 * installed handler, and applies the choices only when the result is Accepted. Each list item
 * carries its numeric value as item data, and both filling the form and reading it go by that
 * value, not by the text shown. Until then the form works on the lists alone, so Cancel leaves the
 * DCB as it was.
 */
#include "comm_config_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace nobrel::platform {
namespace {

CommConfigHandler g_handler;

// The int beside each text is what Select searches for and Choices reads back, so a label can be
// reworded without changing the setting it stands for.
QComboBox* Choice(QWidget* parent, const std::vector<std::pair<QString, int>>& items)
{
    auto* pCombo = new QComboBox(parent);
    for (const auto& [text, value] : items)
        pCombo->addItem(text, value);
    return pCombo;
}

// Wide enough for the title beside the title bar's icon and buttons, so that
// a long device path is not cut in the middle: the window manager's caption
// font is not known here, so room for one a quarter wider than the dialog's
// in bold; within the screen.
int TitleWidth(const QDialog& dialog)
{
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // A title 400 pixels wide in a font 20 high gives 500 + 160 = 660; a screen with 1920
    // available would cap the width at 1728.
    const int width = metrics.horizontalAdvance(dialog.windowTitle()) * 5 / 4 + 8 * metrics.height();
    const QScreen* screen = dialog.screen();
    return screen ? std::min(width, screen->availableGeometry().width() * 9 / 10) : width;
}

// Serves all five lists. An added item stays in its list, so selecting the same value again finds
// it instead of adding a second one, and pressing OK on an unlisted value keeps it.
void Select(QComboBox* pCombo, int value)
{
    int index = pCombo->findData(value);
    if (index < 0) { // a rate the list lacks is offered as it is
        pCombo->addItem(QString::number(value), value);
        index = pCombo->count() - 1;
    }
    pCombo->setCurrentIndex(index);
}

} // namespace

CommConfigForm::CommConfigForm(const QString& portName, const DCB& dcb, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(portName + QStringLiteral(" Properties"));
    std::vector<std::pair<QString, int>> rates;
    for (DWORD rate : StandardBaudRates())
        rates.emplace_back(QString::number(rate), static_cast<int>(rate));
    m_pBaud = Choice(this, rates);
    m_pDataBits = Choice(this, {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}});
    m_pParity = Choice(this, {{"None", NOPARITY}, {"Odd", ODDPARITY}, {"Even", EVENPARITY}, {"Mark", MARKPARITY},
                              {"Space", SPACEPARITY}});
    m_pStopBits = Choice(this, {{"1", ONESTOPBIT}, {"1.5", ONE5STOPBITS}, {"2", TWOSTOPBITS}});
    m_pFlow = Choice(this, {{"Xon / Xoff", static_cast<int>(FlowControl::XonXoff)},
                            {"Hardware", static_cast<int>(FlowControl::Hardware)},
                            {"None", static_cast<int>(FlowControl::None)}});

    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("&Bits per second:"), m_pBaud);
    pForm->addRow(QStringLiteral("&Data bits:"), m_pDataBits);
    pForm->addRow(QStringLiteral("&Parity:"), m_pParity);
    pForm->addRow(QStringLiteral("&Stop bits:"), m_pStopBits);
    pForm->addRow(QStringLiteral("&Flow control:"), m_pFlow);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                          QDialogButtonBox::RestoreDefaults, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This button triggers neither accepted nor rejected, so it needs its own connection; it
    // resets the lists and leaves the dialog open.
    connect(pButtons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { RestoreDefaults(); });
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
    // The lists must be filled by now, or Select would find no match and append bare numbers. The
    // width below comes last because it reads the window title set at the top.
    SetChoices(ChoicesFromDcb(dcb));
    setMinimumWidth(TitleWidth(*this));
}

PortChoices CommConfigForm::Choices() const
{
    PortChoices c;
    c.baudRate = static_cast<DWORD>(m_pBaud->currentData().toInt());
    c.dataBits = static_cast<BYTE>(m_pDataBits->currentData().toInt());
    c.parity = static_cast<BYTE>(m_pParity->currentData().toInt());
    c.stopBits = static_cast<BYTE>(m_pStopBits->currentData().toInt());
    c.flow = static_cast<FlowControl>(m_pFlow->currentData().toInt());
    return c;
}

void CommConfigForm::SetChoices(const PortChoices& c)
{
    Select(m_pBaud, static_cast<int>(c.baudRate));
    Select(m_pDataBits, c.dataBits);
    Select(m_pParity, c.parity);
    Select(m_pStopBits, c.stopBits);
    Select(m_pFlow, static_cast<int>(c.flow));
}

// Returns the handler that was in place so that a caller can put it back afterwards; passing an
// empty one makes CommConfigDialogA run the dialog itself again.
CommConfigHandler SetCommConfigHandler(CommConfigHandler handler)
{
    auto previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

} // namespace nobrel::platform

// The window argument is not used, so the form has no parent. A null name just leaves the title
// without a port name.
BOOL CommConfigDialogA(LPCSTR lpszName, HWND, COMMCONFIG* lpCC)
{
    using namespace nobrel::platform;
    if (!lpCC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CommConfigForm form(QString::fromUtf8(lpszName ? lpszName : ""), lpCC->dcb);
    const int result = g_handler ? g_handler(form) : form.exec();
    // Cancel also returns FALSE, but unlike the null check above it sets no error code here.
    if (result != QDialog::Accepted)
        return FALSE;
    ApplyChoices(form.Choices(), lpCC->dcb);
    return TRUE;
}
