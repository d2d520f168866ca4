// The modeless progress of an image transfer; its owner is disabled while it
// exists. Cancel (or Escape) asks the transfer to end; the dialog stays up
// until the transfer has ended.
#pragma once

#include "dialog.h"
#include "resource.h"

// "block 540 of 1452, 3 lost, about 0:41 left" (see ShowBlocks).
CString FormatBlockProgress(int nBlock, int nLost, int nSecondsLeft);

class CImageProgressDlg : public CDialog {
public:
    enum { IDD = IDD_IMAGE_PROGRESS };
    explicit CImageProgressDlg(UINT nTitleId = 0);
    ~CImageProgressDlg() override;

    BOOL CreateModeless(CWnd* pParent);
    // Lets waiting messages through, then Step.
    int Advance();
    // One step of the bar and its percentage; the position before.
    int Step();
    void ShowPercent(int nPosition);
    // "block 540 of 1452, 3 lost, about 0:41 left"; the time is left out
    // while nSecondsLeft is negative (not known yet).
    void ShowBlocks(int nBlock, int nLost, int nSecondsLeft);
    // Any other text in the blocks line.
    void ShowNote(LPCSTR lpszText);
    BOOL IsCancelRequested() const { return m_bCancelRequested; }
    void PumpWaitingMessages();
    void ReleaseOwner();
    BOOL DestroyWindow() override;

    CProgressCtrl m_progressBar;
    UINT m_nTitleId;
    int m_nRangeMin = 0;
    int m_nRangeMax = 1452;
    int m_nStepSize = 1;
    BOOL m_bOwnerDisabled = FALSE;
    BOOL m_bCancelRequested = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // A close that is none of the user's (the session ending closes every
    // window) leaves the transfer alone: only Cancel and Escape end it.
    void OnClose() override;
    DECLARE_MESSAGE_MAP()
};
