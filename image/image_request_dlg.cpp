/*
 * Asks for an image number and words the message that ends a transfer. The dialog bounds the
 * number when its data is exchanged and shows which numbers are on board. TransferEndBox builds
 * text, caption and icon from the outcome without showing anything, and ShowTransferEnd decides
 * whether that box or the plain failure message appears.
 */
#include "image_request_dlg.h"

#include "image_source.h"
#include "image_transfer.h"

CImageRequestDlg::CImageRequestDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CImageRequestDlg::~CImageRequestDlg() = default;

void CImageRequestDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_IMAGE_NUMBER, m_nImage);
    // 255 is the transfer's no-image byte.
    DDV_MinMaxInt(pDX, m_nImage, 0, 254);
}

// A number typed at once goes into the field, replacing the 0 there.
BOOL CImageRequestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* pRange = GetDlgItem(IDC_IMAGE_RANGE))
        pRange->SetWindowText(ImagesOnBoardText(m_nImagesOnBoard));
    // GotoDlgCtrl also selects the field's text. FALSE then tells the dialog manager that the
    // focus is already set; TRUE would move it to the first control.
    GotoDlgCtrl(GetDlgItem(IDC_IMAGE_NUMBER));
    return FALSE;
}

BEGIN_MESSAGE_MAP(CImageRequestDlg, CDialog)
END_MESSAGE_MAP()

CString ImagesOnBoardText(int nImagesOnBoard)
{
    // A count of 0 or less leaves the text empty; 4 gives "0 to 3 are on board", as numbering
    // starts at 0.
    CString strText;
    if (nImagesOnBoard == 1)
        strText = "0 is on board";
    else if (nImagesOnBoard > 1)
        strText.Format("0 to %d are on board", nImagesOnBoard - 1);
    return strText;
}

namespace {

CString BareName(const CString& strPath)
{
    // A path without a slash is returned whole.
    const std::string& path = strPath.str();
    const std::size_t nSlash = path.rfind('/');
    return CString(nSlash == std::string::npos ? path : path.substr(nSlash + 1));
}

// What a file that more than one download filled now holds.
CString MergedLine(const ImageTransferOutcome& outcome)
{
    // Empty for a single download, so callers can append the result unconditionally.
    if (outcome.nDownloads < 2)
        return CString();
    const QString text = nobrel::image::MappedBlocksText(outcome.nStored, IMAGE_BLOCKS, outcome.nDownloads);
    return CString(("\n" + text.toStdString()).c_str());
}

} // namespace

ImageTransferBox TransferEndBox(const ImageTransferOutcome& outcome)
{
    ImageTransferBox box;
    CString strLine;
    // A lost line returns early with its own error box, so the "Image Retrieved" text below is for
    // the other ends.
    if (outcome.nEnd == IMAGE_END_LINE_LOST) {
        box.strText.Format("The line was lost during the transfer: %d of %d blocks stored", outcome.nStored,
                           IMAGE_BLOCKS);
        box.strText += MergedLine(outcome);
        box.strCaption = "Line Lost";
        box.nIcon = MB_ICONERROR;
        return box;
    }
    box.strText = "Image Retrieved. See " + BareName(outcome.strFile);
    box.strCaption = "Image Retrieved";
    box.nIcon = MB_ICONINFORMATION;
    // Cancelling takes precedence over the lost count. That count is given for a single download
    // only; after several, MergedLine reports what the file holds.
    if (outcome.nEnd == IMAGE_END_CANCELLED)
        strLine.Format("\nCancelled: %d of %d blocks stored (the rest hatched in the viewer)", outcome.nStored,
                       IMAGE_BLOCKS);
    else if (outcome.nLost > 0 && outcome.nDownloads < 2)
        strLine.Format("\n%d of %d blocks were lost (hatched in the viewer)", outcome.nLost, IMAGE_BLOCKS);
    box.strText += strLine + MergedLine(outcome);
    return box;
}

void ShowTransferEnd(BOOL bTransferred, const ImageTransferOutcome& outcome)
{
    // A lost line gets its box even when bTransferred is false, so the user learns the cause and
    // the stored count.
    if (bTransferred || outcome.nEnd == IMAGE_END_LINE_LOST) {
        const ImageTransferBox box = TransferEndBox(outcome);
        MessageBoxA(nullptr, box.strText, box.strCaption, MB_OK | box.nIcon);
    } else {
        MessageBoxA(nullptr, "No Image Was Transferred.", "No Image", MB_OK | MB_ICONERROR);
    }
}
