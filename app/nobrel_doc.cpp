#include "nobrel_doc.h"

#include "app.h"
#include "file_dialog.h"
#include "image_transfer.h"
#include "wnd.h"

#include <sys/stat.h>

IMPLEMENT_DYNCREATE(CNobrelDoc, CDocument)

BEGIN_MESSAGE_MAP(CNobrelDoc, CDocument)
END_MESSAGE_MAP()

CString CNobrelDoc::s_strNextLogFile;
CLineFrameSink* CNobrelDoc::s_pLineFrameSink = nullptr;

CNobrelDoc::CNobrelDoc() : m_pCore(std::make_unique<CStationCore>(AfxGetApp()->GetProfileStore(), s_pLineFrameSink))
{
    m_pCore->SetLogFile("Default.tlm");
    QString strProblem;
    if (m_catalogue.Open(CImageCatalogue::DefaultPath(), &strProblem))
        m_catalogue.Reconcile(); // a download the program did not live to record
    else
        CatalogueTrouble(strProblem);
}

CNobrelDoc::~CNobrelDoc() = default;

HWND StationWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->GetSafeHwnd() : nullptr;
}

void CNobrelDoc::StartReader()
{
    m_pCore->StartReader(StationWindow());
}

BOOL CNobrelDoc::RetrieveImage(int nImage, ImageTransferOutcome* pOutcome)
{
    return RetrieveImageInto(nImage, CString(), pOutcome); // no file yet: the transfer asks for one
}

BOOL CNobrelDoc::RetrieveImageInto(int nImage, const CString& strFile, ImageTransferOutcome* pOutcome)
{
    ImageTransferOutcome outcome;
    // The window that shows the document must not close under the transfer.
    m_bImageTransfer = 1;
    const BOOL bRetrieved = ::RetrieveImageInto(*m_pCore, StationWindow(), nImage, strFile, m_pImageListener, &outcome);
    m_bImageTransfer = 0;
    QString strProblem;
    if (outcome.nStored > 0 && m_catalogue.IsOpen() &&
        !m_catalogue.Record(nImage, QString::fromStdString(outcome.strFile.str()), QDateTime::currentDateTimeUtc(),
                            &strProblem))
        CatalogueTrouble(strProblem);
    if (pOutcome)
        *pOutcome = outcome;
    return bRetrieved;
}

void CNobrelDoc::CatalogueTrouble(const QString& strProblem)
{
    m_strCatalogueProblem = strProblem;
    if (m_bCatalogueTold)
        return;
    m_bCatalogueTold = true;
    MessageBoxA(nullptr, strProblem.toUtf8().constData(), "Image Catalogue", MB_OK | MB_ICONEXCLAMATION);
}

void CNobrelDoc::KeepLineUp()
{
    m_pCore->KeepLineUp(StationWindow());
}

void CNobrelDoc::Serialize(CArchive&)
{
    // The document has no contents of its own: the station records into the
    // telemetry log and image files.
}

// The document holds nothing, so saving it over a file that holds anything
// (the telemetry log, an image) would only erase that file. A pipe or a
// device is no place for a document either: opening a pipe nobody reads
// would hold the window until someone does.
BOOL CNobrelDoc::OnSaveDocument(LPCSTR lpszPathName)
{
    struct stat file {};
    const char* pszWhy = nullptr;
    if (::stat(lpszPathName, &file) == 0) {
        if (!S_ISREG(file.st_mode))
            pszWhy = "is not a regular file. A Nobrel document is saved only to a file";
        else if (file.st_size > 0)
            pszWhy = "is not empty. A Nobrel document holds no data, so saving it there would erase the file";
    }
    if (pszWhy) {
        CString strText;
        strText.Format("%s\n%s; nothing was written.", lpszPathName, pszWhy);
        MessageBoxA(nullptr, strText, "File Not Saved", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return CDocument::OnSaveDocument(lpszPathName);
}

BOOL CNobrelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (!s_strNextLogFile.IsEmpty()) {
        m_pCore->SetLogFile(s_strNextLogFile);
        s_strNextLogFile.Empty();
        return TRUE;
    }
    // The log is only ever appended to: no question about replacing it.
    CFileDialog dlg(FALSE, "tlm", "Default.tlm", OFN_HIDEREADONLY, nullptr, nullptr);
    dlg.m_ofn.lpstrTitle = "New Telemetery File";
    dlg.m_strNote = "New lines are added at the end of an existing log.";
    if (dlg.DoModal() == IDOK)
        m_pCore->SetLogFile(dlg.GetPathName());
    return TRUE;
}

void CNobrelDoc::OnCloseDocument()
{
    m_pCore->Close();
    CDocument::OnCloseDocument();
}
