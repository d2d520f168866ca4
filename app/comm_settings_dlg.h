// Choosing the port by name and its line settings.
#pragma once

#include "dialog.h"
#include "resource.h"
#include "serial.h"

class CCommSettingsDlg : public CDialog {
public:
    enum { IDD = IDD_COMM_SETTINGS };
    explicit CCommSettingsDlg(CWnd* pParent = nullptr);

    CString m_strPort;
    HANDLE m_hPort = INVALID_HANDLE_VALUE; // open only while OnPortSettings runs
    DCB m_dcb{};
    BOOL m_bDcbChanged = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnPortSettings();
    DECLARE_MESSAGE_MAP()
};
