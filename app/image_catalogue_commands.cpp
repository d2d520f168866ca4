// Image > Images... and Image > Fill Missing Blocks...: the catalogue's
// dialog, and fetching an entry's image again into its file.
#include "main_frame.h"

#include "image_viewer_host.h"
#include "images_dialog.h"
#include "nobrel_doc.h"
#include "nobrel_view.h"

#include "image_request_dlg.h"
#include "image_transfer.h"

#include "app.h"

namespace {

void NoImagesBox()
{
    MessageBoxA(nullptr, "No Images to Download", "No Image", MB_OK | MB_ICONERROR);
}

} // namespace

void CMainFrame::OnImageCatalogue()
{
    RunImagesDialog(false);
}

// Settles the cases that need no dialog first: no document, no images on board, or a catalogue
// without gaps.
void CMainFrame::OnImageFill()
{
    CNobrelDoc* pDoc = m_pStationView ? m_pStationView->GetDocument() : nullptr;
    if (!pDoc)
        return;
    if (!(pDoc->Core().Telemetry().nImagesAvailable > 0)) {
        NoImagesBox();
        return;
    }
    // An empty list of gaps means something only if the catalogue is open. When it is not, the
    // dialog comes up and is handed the catalogue's problem text.
    if (pDoc->Catalogue().IsOpen() && pDoc->Catalogue().WithHoles().empty()) {
        MessageBoxA(nullptr, "Every image in the catalogue is whole: no blocks are missing.", "Fill Missing Blocks",
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    RunImagesDialog(true);
}

// Serves both menu commands. The mode chooses what the dialog lists, but the action picked in it
// decides what happens, so a fill can start from the full list too.
void CMainFrame::RunImagesDialog(bool bHolesOnly)
{
    CNobrelDoc* pDoc = m_pStationView ? m_pStationView->GetDocument() : nullptr;
    if (!pDoc)
        return;
    CImagesDialog dlg(pDoc->Catalogue(), pDoc->CatalogueProblem(),
                      bHolesOnly ? CImagesDialog::Mode::HolesOnly : CImagesDialog::Mode::All, GetWidget());
    if (dlg.exec() != QDialog::Accepted || !dlg.Entry())
        return;
    if (dlg.Chosen() == CImagesDialog::Action::Open)
        m_pImageViewer->Show(dlg.Entry()->strFile);
    else if (dlg.Chosen() == CImagesDialog::Action::FillHoles)
        FillHoles(*dlg.Entry());
}

// Checks the count on board itself, because OnImageCatalogue leads here without the check that
// OnImageFill makes.
void CMainFrame::FillHoles(const CCatalogueEntry& entry)
{
    CNobrelDoc* pDoc = m_pStationView->GetDocument();
    const int nOnBoard = pDoc->Core().Telemetry().nImagesAvailable;
    if (!(nOnBoard > 0)) {
        NoImagesBox();
        return;
    }
    // Image numbers count from 0: with 5 on board, 0 to 4 pass and 5 is refused.
    if (!(entry.nImage < nOnBoard)) {
        CString strText;
        strText.Format("Image %d is not on board any more\n%s", entry.nImage,
                       static_cast<LPCSTR>(ImagesOnBoardText(nOnBoard)));
        MessageBoxA(nullptr, strText, "Invalid Image", MB_OK | MB_ICONERROR);
        return;
    }
    ImageTransferOutcome outcome;
    ShowTransferEnd(pDoc->RetrieveImageInto(entry.nImage, CString(entry.strFile.toStdString()), &outcome), outcome);
}
