/*
 * Runs the dialog for the callsign and the UTC offset. DoDataExchange moves the values between the
 * fields and the members, and OnOK closes the dialog once the fields are read and an offset unlike
 * the computer's is confirmed.
 */
#include "user_profile_dlg.h"

#include "app.h"
#include "user_settings.h"

#include <cstdlib>

CUserProfileDlg::CUserProfileDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CUserProfileDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CALLSIGN, m_strCallSign);
    DDX_Text(pDX, IDC_UTC_OFFSET, m_nUtcOffset);
}

BOOL CUserProfileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* pHint = GetDlgItem(IDC_UTC_HINT))
        pHint->SetWindowText(ComputerUtcOffsetText());
    return TRUE;
}

void CUserProfileDlg::OnOK()
{
    // Reads the fields into the members through DoDataExchange; on failure the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    const int nComputer = ComputerUtcOffset();
    if (m_nUtcOffset != nComputer && MessageBoxA(nullptr, OffsetQuestion(m_nUtcOffset, nComputer), "User Profile",
                                                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
        GotoDlgCtrl(GetDlgItem(IDC_UTC_OFFSET));
        return;
    }
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CUserProfileDlg, CDialog)
END_MESSAGE_MAP()

CString OffsetQuestion(int nUtcOffset, int nComputerOffset)
{
    // In 64 bits: the offset may be any 32-bit number.
    const long long nHours = std::llabs(static_cast<long long>(nUtcOffset) - nComputerOffset);
    CString strText;
    // Offsets -1 and 1 differ by 2, which gives "2 hours"; 0 and 1 give "1 hour".
    strText.Format("Log hours will differ from UTC by %lld hour%s. Keep %d?", nHours, nHours == 1 ? "" : "s",
                   nUtcOffset);
    return strText;
}
