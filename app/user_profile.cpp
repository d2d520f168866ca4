// The user profile in the profile store's "User" section.
#include "nobrel_doc.h"
#include "nobrel_view.h"
#include "user_profile_dlg.h"

#include "app.h"

void CNobrelView::LoadUserProfile()
{
    CWinApp* pApp = AfxGetApp();
    m_strCallSign = pApp->GetProfileString("User", "CallSign", "<Unknown>");
    if (m_strCallSign == "<Unknown>")
        MessageBoxA(nullptr,
                    "Please take a moment to fill in your Callsign and UTC Offset.\nChoose Edit | User Profile.",
                    "Please Enter User Data", MB_OK | MB_ICONEXCLAMATION);
    m_nUtcOffset = static_cast<int>(pApp->GetProfileInt("User", "UTCOffset", 0));
}

void CNobrelView::OnEditUserProfile()
{
    CUserProfileDlg dlg(nullptr);
    dlg.m_strCallSign = m_strCallSign;
    dlg.m_nUtcOffset = m_nUtcOffset;
    if (dlg.DoModal() != IDOK)
        return;
    m_strCallSign = dlg.m_strCallSign;
    m_nUtcOffset = dlg.m_nUtcOffset;
    CWinApp* pApp = AfxGetApp();
    pApp->WriteProfileString("User", "CallSign", m_strCallSign);
    pApp->WriteProfileInt("User", "UTCOffset", m_nUtcOffset);
}
