/*
 * Exchanges the image number between the dialog's control and m_nImage, and refuses a number
 * outside 0 to 254 when the dialog's data is saved.
 */
#include "image_request_dlg.h"

CImageRequestDlg::CImageRequestDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CImageRequestDlg::~CImageRequestDlg() = default;

void CImageRequestDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_IMAGE_NUMBER, m_nImage);
    // 255 is the transfer's no-image byte.
    DDV_MinMaxInt(pDX, m_nImage, 0, 254);
}

BEGIN_MESSAGE_MAP(CImageRequestDlg, CDialog)
END_MESSAGE_MAP()
