// The view's commands that use the port: communications settings and the
// image request.
#include "nobrel_view.h"

#include "comm_settings_dlg.h"
#include "image_request_dlg.h"
#include "image_transfer.h"

void CNobrelView::OnEditCommunications()
{
    CNobrelDoc* pDoc = GetDocument();
    CCommSettingsDlg dlg(nullptr);
    // The reader must be stopped before its handle is closed. It stays stopped while the dialog is
    // up, which leaves the port free for the dialog to open itself.
    pDoc->StopReader();
    if (pDoc->m_hComm != INVALID_HANDLE_VALUE) {
        CloseHandle(pDoc->m_hComm);
        pDoc->m_hComm = INVALID_HANDLE_VALUE;
    }
    dlg.m_strPort = pDoc->m_strPort;
    dlg.m_dcb = pDoc->m_dcb;
    if (dlg.DoModal() == IDOK) {
        // The comparison minds case, so going from "COM1" to "com1" counts as a change and marks
        // the settings for saving.
        if (dlg.m_strPort != pDoc->m_strPort) {
            pDoc->m_strPort = dlg.m_strPort;
            pDoc->m_bSettingsDirty = 1;
        }
        if (dlg.m_bDcbChanged == 1) {
            pDoc->m_dcb = dlg.m_dcb;
            pDoc->m_bSettingsDirty = 1;
        }
    }
    // This runs after Cancel too. The document's name and settings are then the old ones, so
    // SetCommState below also undoes what the dialog tried on the device.
    pDoc->m_hComm = OpenStationPort(pDoc->m_strPort);
    if (pDoc->m_hComm == INVALID_HANDLE_VALUE) {
        pDoc->m_link.OnOpenFailed(pDoc->m_strPort, GetLastError(), nobrel::platform::PortOpenFailure());
        MessageBoxA(nullptr, "Unable to reserve communications port!", "Port Unavailable", MB_OK | MB_ICONERROR);
    } else {
        pDoc->m_link.OnOpened(pDoc->m_strPort);
        SetCommState(pDoc->m_hComm, &pDoc->m_dcb);
    }
    // The reader restarts even when the open failed, and then runs with an invalid handle.
    pDoc->StartReader();
}

void CNobrelView::OnImageRequest()
{
    CNobrelDoc* pDoc = GetDocument();
    if (!(pDoc->m_telemetry.nImagesAvailable > 0)) {
        MessageBoxA(nullptr, "No Images to Download", "No Image", MB_OK | MB_ICONERROR);
        return;
    }
    CImageRequestDlg dlg(nullptr);
    dlg.m_nImagesOnBoard = pDoc->m_telemetry.nImagesAvailable;
    if (dlg.DoModal() != IDOK)
        return;
    // Image numbers start at 0: with 3 on board, 2 passes and 3 is refused.
    if (!(dlg.m_nImage < pDoc->m_telemetry.nImagesAvailable)) {
        const CString strText =
            "That Image Number Is Invalid\n" + ImagesOnBoardText(pDoc->m_telemetry.nImagesAvailable);
        MessageBoxA(nullptr, strText, "Invalid Image", MB_OK | MB_ICONERROR);
        return;
    }
    ImageTransferOutcome outcome;
    const BOOL bTransferred = pDoc->RetrieveImage(dlg.m_nImage, &outcome);
    // A lost line gets the detailed box even when RetrieveImage returns false; other false results
    // get the plain one.
    if (bTransferred || outcome.nEnd == IMAGE_END_LINE_LOST) {
        const ImageTransferBox box = TransferEndBox(outcome);
        MessageBoxA(nullptr, box.strText, box.strCaption, MB_OK | box.nIcon);
    } else {
        MessageBoxA(nullptr, "No Image Was Transferred.", "No Image", MB_OK | MB_ICONERROR);
    }
}
