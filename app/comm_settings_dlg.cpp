#include "comm_settings_dlg.h"

#include "nobrel_doc.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

#include <cstring>

CCommSettingsDlg::CCommSettingsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

BEGIN_MESSAGE_MAP(CCommSettingsDlg, CDialog)
ON_BN_CLICKED(IDC_PORT_SETTINGS, OnPortSettings)
END_MESSAGE_MAP()

namespace {

// Device paths are longer than the field: the list opens as wide as its
// longest entry, and the field's full text is its tooltip.
void FitPortBox(QComboBox& box)
{
    auto fitList = [&box] { box.view()->setMinimumWidth(box.view()->sizeHintForColumn(0) + 8); };
    fitList();
    QObject::connect(box.model(), &QAbstractItemModel::rowsInserted, &box, fitList);
    box.setToolTip(box.currentText());
    QObject::connect(&box, &QComboBox::currentTextChanged, &box, &QWidget::setToolTip);
}

} // namespace

BOOL CCommSettingsDlg::OnInitDialog()
{
    // Besides COM1..COM4 from the template, the serial devices this machine
    // has and the port in use, whatever it is (a link, a pseudo-terminal).
    if (CWnd* pControl = GetDlgItem(IDC_PORT_COMBO)) {
        CComboBox combo;
        combo.Attach(pControl->GetWidget());
        std::vector<std::string> names = nobrel::platform::EnumerateSerialPorts();
        names.push_back(m_strPort.str());
        for (const std::string& strName : names)
            if (!strName.empty() && combo.FindStringExact(-1, strName.c_str()) == CB_ERR)
                combo.AddString(strName.c_str());
        combo.Detach();
        if (auto* pBox = qobject_cast<QComboBox*>(pControl->GetWidget())) {
            FitPortBox(*pBox);
            // The label comes after the buttons in the template, so its mnemonic
            // (Alt+C) would reach OK, and close the dialog: it belongs to the box.
            if (CWnd* pLabel = GetDlgItem(IDC_PORT_LABEL))
                if (auto* pText = qobject_cast<QLabel*>(pLabel->GetWidget()))
                    pText->setBuddy(pBox);
        }
    }
    return CDialog::OnInitDialog();
}

void CCommSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_PORT_COMBO, m_strPort);
}

void CCommSettingsDlg::OnPortSettings()
{
    m_hPort = OpenStationPort(m_strPort);
    if (m_hPort == INVALID_HANDLE_VALUE) {
        TellPortProblem(m_strPort, nobrel::platform::PortOpenFailure());
        MessageBoxA(nullptr, "Unable to reserve communications port!", "Port Unavailable", MB_OK | MB_ICONERROR);
        return;
    }
    COMMCONFIG config{};
    config.dwSize = 52;
    config.wVersion = 0x100;
    GetCommState(m_hPort, &config.dcb);
    if (CommConfigDialogA(m_strPort, nullptr, &config)) {
        // Confirmed as it was: nothing to mark for saving.
        if (std::memcmp(&config.dcb, &m_dcb, sizeof m_dcb) != 0)
            m_bDcbChanged = 1;
        m_dcb = config.dcb;
        SetCommState(m_hPort, &m_dcb);
    }
    CloseHandle(m_hPort);
    m_hPort = INVALID_HANDLE_VALUE;
}
