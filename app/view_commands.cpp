// The view's commands that use the port: communications settings and the
// image request.
#include "nobrel_doc.h"
#include "nobrel_view.h"

#include "comm_settings_dlg.h"
#include "image_request_dlg.h"
#include "image_transfer.h"

void CNobrelView::OnEditCommunications()
{
    CStationCore& core = GetDocument()->Core();
    CCommSettingsDlg dlg(nullptr);
    // The port is released while the dialog is open. There is no return before ReopenPort below,
    // so the port is opened again after Cancel as well as after OK.
    core.ReleasePort();
    dlg.m_strPort = core.PortName();
    dlg.m_dcb = core.LineSettings();
    if (dlg.DoModal() == IDOK) {
        // Compared byte for byte: "com1" is another name than "COM1".
        if (dlg.m_strPort != core.PortName())
            core.SetPortName(dlg.m_strPort);
        // Port name and line settings are handed over separately, so a change of one leaves the
        // other as it was.
        if (dlg.m_bDcbChanged == 1)
            core.SetLineSettings(dlg.m_dcb);
    }
    core.ReopenPort(StationWindow());
}

void CNobrelView::OnImageRequest()
{
    CNobrelDoc* pDoc = GetDocument();
    const TelemetryRecord& telemetry = pDoc->Core().Telemetry();
    // Without images no number could pass the test below, so the dialog is not opened at all.
    if (!(telemetry.nImagesAvailable > 0)) {
        MessageBoxA(nullptr, "No Images to Download", "No Image", MB_OK | MB_ICONERROR);
        return;
    }
    CImageRequestDlg dlg(nullptr);
    dlg.m_nImagesOnBoard = telemetry.nImagesAvailable;
    if (dlg.DoModal() != IDOK)
        return;
    // Images are counted from 0: with 3 on board, 2 is the highest number accepted and 3 is
    // refused.
    if (!(dlg.m_nImage < telemetry.nImagesAvailable)) {
        const CString strText = "That Image Number Is Invalid\n" + ImagesOnBoardText(telemetry.nImagesAvailable);
        MessageBoxA(nullptr, strText, "Invalid Image", MB_OK | MB_ICONERROR);
        return;
    }
    ImageTransferOutcome outcome;
    ShowTransferEnd(pDoc->RetrieveImage(dlg.m_nImage, &outcome), outcome);
}
