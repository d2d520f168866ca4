// The user profile in the profile store's "User" section.
#include "nobrel_doc.h"
#include "nobrel_view.h"
#include "user_profile_dlg.h"

#include "app.h"
#include "user_settings.h"

// Copies the stored profile into the view, whose members AppendTelemetryLog hands to the core. The
// message is a reminder: the placeholder callsign stays in use until it is edited.
void CNobrelView::LoadUserProfile()
{
    UserSettings user;
    user.Load(AfxGetApp()->GetProfileStore());
    m_strCallSign = user.strCallSign;
    if (m_strCallSign == kUnknownCallSign)
        MessageBoxA(nullptr,
                    "Please take a moment to fill in your Callsign and UTC Offset.\nChoose Edit | User Profile.",
                    "Please Enter User Data", MB_OK | MB_ICONEXCLAMATION);
    m_nUtcOffset = user.nUtcOffset;
}

// The dialog edits its own copies, so leaving it without OK changes neither the view nor the
// store.
void CNobrelView::OnEditUserProfile()
{
    CUserProfileDlg dlg(nullptr);
    dlg.m_strCallSign = m_strCallSign;
    dlg.m_nUtcOffset = m_nUtcOffset;
    if (dlg.DoModal() != IDOK)
        return;
    m_strCallSign = dlg.m_strCallSign;
    m_nUtcOffset = dlg.m_nUtcOffset;
    UserSettings user;
    user.strCallSign = m_strCallSign;
    user.nUtcOffset = m_nUtcOffset;
    user.Save(AfxGetApp()->GetProfileStore());
}
