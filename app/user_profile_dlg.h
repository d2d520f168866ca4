// The operator's callsign and UTC offset.
#pragma once

#include "dialog.h"
#include "resource.h"

class CUserProfileDlg : public CDialog {
public:
    enum { IDD = IDD_USER_PROFILE };
    explicit CUserProfileDlg(CWnd* pParent = nullptr);

    CString m_strCallSign;
    int m_nUtcOffset = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};
