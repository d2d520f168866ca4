// Asking for the number of the image to fetch, and saying how it went.
#pragma once

#include "dialog.h"
#include "resource.h"

struct ImageTransferOutcome;

class CImageRequestDlg : public CDialog {
public:
    enum { IDD = IDD_IMAGE_REQUEST };
    explicit CImageRequestDlg(CWnd* pParent = nullptr);
    ~CImageRequestDlg() override;

    int m_nImage = 0;
    // The count that telemetry reported, for the dialog's range line.
    int m_nImagesOnBoard = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()
};

// "0 to 3 are on board" (for a count above 0).
CString ImagesOnBoardText(int nImagesOnBoard);

// The box at the end of a transfer whose block cycles ran.
struct ImageTransferBox {
    CString strText;
    CString strCaption;
    UINT nIcon = 0;
};
ImageTransferBox TransferEndBox(const ImageTransferOutcome& outcome);
// The box at the end of a transfer (bTransferred: what RetrieveImage answered):
// TransferEndBox's, or "No Image Was Transferred." when no block cycle kept a block.
void ShowTransferEnd(BOOL bTransferred, const ImageTransferOutcome& outcome);
