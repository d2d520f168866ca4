#include "user_profile_dlg.h"

CUserProfileDlg::CUserProfileDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CUserProfileDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CALLSIGN, m_strCallSign);
    DDX_Text(pDX, IDC_UTC_OFFSET, m_nUtcOffset);
}

BEGIN_MESSAGE_MAP(CUserProfileDlg, CDialog)
END_MESSAGE_MAP()
