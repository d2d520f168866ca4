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
    BOOL OnInitDialog() override;
    // An offset other than this computer's is asked about once; No goes back to the field.
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};

// "Log hours will differ from UTC by 2 hours. Keep -1?"
CString OffsetQuestion(int nUtcOffset, int nComputerOffset);
