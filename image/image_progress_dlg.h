// The modeless progress of an image transfer; its owner is disabled while it exists.
#pragma once

#include "dialog.h"
#include "resource.h"

// Holds a progress bar and its range, 0 to 1452 in steps of 1, the upper end being the block count
// of an image. The transfer creates it with CreateModeless before its block cycles and calls
// Advance once for each stored block.
class CImageProgressDlg : public CDialog {
public:
    enum { IDD = IDD_IMAGE_PROGRESS };
    explicit CImageProgressDlg(UINT nTitleId = 0);
    ~CImageProgressDlg() override;

    BOOL CreateModeless(CWnd* pParent);
    int Advance();
    void ShowPercent(int nPosition);
    void PumpWaitingMessages();
    void ReleaseOwner();
    BOOL DestroyWindow() override;

    CProgressCtrl m_progressBar;
    UINT m_nTitleId;
    int m_nRangeMin = 0;
    int m_nRangeMax = 1452;
    int m_nStepSize = 1;
    BOOL m_bOwnerDisabled = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()
};
