#include "comm_settings_dlg.h"

#include "nobrel_doc.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <cstring>

CCommSettingsDlg::CCommSettingsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

BEGIN_MESSAGE_MAP(CCommSettingsDlg, CDialog)
ON_BN_CLICKED(IDC_PORT_SETTINGS, OnPortSettings)
END_MESSAGE_MAP()

BOOL CCommSettingsDlg::OnInitDialog()
{
    // Besides COM1..COM4 from the template, the serial devices this machine has.
    if (CWnd* pControl = GetDlgItem(IDC_PORT_COMBO)) {
        CComboBox combo;
        combo.Attach(pControl->GetWidget());
        for (const std::string& strDevice : nobrel::platform::EnumerateSerialPorts())
            combo.AddString(strDevice.c_str());
        combo.Detach();
        // Device paths are longer than the field: the list opens wide enough to read them.
        if (auto* pList = qobject_cast<QComboBox*>(pControl->GetWidget()))
            pList->view()->setMinimumWidth(pList->view()->sizeHintForColumn(0) + 8);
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
