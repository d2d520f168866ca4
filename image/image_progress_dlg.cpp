/*
 * Shows how far a transfer has come, in a window that runs beside it and does not block it.
 * CreateModeless disables the owner before the window is created, and ReleaseOwner enables it
 * again when creation fails or the window is destroyed. Step moves the bar and derives the
 * percentage from the new position, while the blocks line takes its text separately. Cancel only
 * raises a flag, which the running transfer has to poll.
 */
#include "image_progress_dlg.h"

#include "image_transfer.h"

CImageProgressDlg::CImageProgressDlg(UINT nTitleId) : CDialog(IDD, nullptr)
{
    m_nTitleId = nTitleId != 0 ? nTitleId : IDS_IMAGE_PROGRESS;
}

CImageProgressDlg::~CImageProgressDlg()
{
    // Destroyed here, while the object is still of this class, so that the DestroyWindow override
    // runs and frees the owner.
    if (IsWindow())
        DestroyWindow();
}

BEGIN_MESSAGE_MAP(CImageProgressDlg, CDialog)
END_MESSAGE_MAP()

BOOL CImageProgressDlg::CreateModeless(CWnd* pParent)
{
    m_pParentWnd = CWnd::GetSafeOwner(pParent);
    // An owner that was already disabled is left out, so ReleaseOwner does not enable it against
    // whoever disabled it.
    if (m_pParentWnd && m_pParentWnd->IsWindowEnabled()) {
        m_pParentWnd->EnableWindow(FALSE);
        m_bOwnerDisabled = TRUE;
    }
    if (!Create(IDD, m_pParentWnd)) {
        ReleaseOwner();
        return FALSE;
    }
    return TRUE;
}

void CImageProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progressBar);
}

BOOL CImageProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progressBar.SetRange32(m_nRangeMin, m_nRangeMax);
    m_progressBar.SetStep(m_nStepSize);
    m_progressBar.SetPos(m_nRangeMin);
    SetWindowText(AfxLoadString(m_nTitleId));
    return TRUE;
}

int CImageProgressDlg::Advance()
{
    PumpWaitingMessages();
    return Step();
}

int CImageProgressDlg::Step()
{
    // StepIt gives the position before the step: 725 with a step of 1 shows 726 * 100 / 1452 = 50
    // percent.
    const int nBefore = m_progressBar.StepIt() & 0xFFFF;
    ShowPercent(nBefore + m_nStepSize);
    return nBefore;
}

void CImageProgressDlg::ShowPercent(int nPosition)
{
    int nPercent = (nPosition - m_nRangeMin) * 100 / (m_nRangeMax - m_nRangeMin);
    // Past the range the figure wraps: position 1467 gives 101, shown as 1. Exactly 100 is kept.
    if (nPercent != 100)
        nPercent %= 100;
    CString strText;
    strText.Format("%d%c", nPercent, '%');
    CWnd* pPercent = GetDlgItem(IDC_PERCENT);
    if (!pPercent)
        return;
    CString strOld;
    pPercent->GetWindowText(strOld);
    // Some fourteen steps share one percentage; unchanged text is not set again, which spares
    // repainting.
    if (strOld != strText)
        pPercent->SetWindowText(strText);
}

CString FormatBlockProgress(int nBlock, int nLost, int nSecondsLeft)
{
    CString strText;
    strText.Format("block %d of %d, %d lost", nBlock, IMAGE_BLOCKS, nLost);
    if (nSecondsLeft >= 0) {
        CString strLeft;
        strLeft.Format(", about %d:%02d left", nSecondsLeft / 60, nSecondsLeft % 60);
        strText += strLeft;
    }
    return strText;
}

void CImageProgressDlg::ShowBlocks(int nBlock, int nLost, int nSecondsLeft)
{
    ShowNote(FormatBlockProgress(nBlock, nLost, nSecondsLeft));
}

void CImageProgressDlg::ShowNote(LPCSTR lpszText)
{
    if (CWnd* pBlocks = GetDlgItem(IDC_BLOCKS))
        pBlocks->SetWindowText(lpszText);
}

void CImageProgressDlg::PumpWaitingMessages()
{
    AfxPumpWaitingMessages();
}

void CImageProgressDlg::ReleaseOwner()
{
    if (m_bOwnerDisabled && m_pParentWnd)
        m_pParentWnd->EnableWindow(TRUE);
    m_bOwnerDisabled = FALSE;
}

BOOL CImageProgressDlg::DestroyWindow()
{
    // The owner is enabled first: a disabled window cannot take the activation when this one goes.
    ReleaseOwner();
    return CDialog::DestroyWindow();
}

// Enter would otherwise end the dialog through the base class.
void CImageProgressDlg::OnOK() {}

void CImageProgressDlg::OnClose() {}

// The transfer ends at its next cycle boundary; it closes the dialog then.
void CImageProgressDlg::OnCancel()
{
    m_bCancelRequested = TRUE;
    if (CWnd* pButton = GetDlgItem(IDCANCEL))
        pButton->EnableWindow(FALSE);
}
