/*
 * Ties the image viewer to the station's dialogs, message boxes, settings and image transfers.
 * StationViewerHooks packs the first three into callbacks for the viewer. The host creates its
 * viewer at the first Show and keeps it, and OnImageView finds a path and goes the same way.
 * TransferStarted decides once whether the viewer follows a transfer, and the later calls keep to
 * that until TransferEnded clears it.
 */
#include "image_viewer_host.h"

#include "image_viewer.h"
#include "window_place.h"

#include "app.h"
#include "file_dialog.h"
#include "line_capture.h"
#include "nobrel_doc.h"

#include <sys/stat.h>

namespace {

CString ToCString(const QString& s)
{
    return CString(s.toUtf8().toStdString());
}

QString ToQString(const CString& s)
{
    return QString::fromUtf8(s.str());
}

// Returns an empty string when the dialog is cancelled. Opening demands an existing file; saving
// asks before it overwrites one.
QString ChooseFile(BOOL bOpen, const QString& title, const QString& name, const QString& filter)
{
    // These are named variables because the dialog receives plain pointers into them, the title's
    // among them, which must hold until DoModal returns.
    const CString strName = ToCString(name), strFilter = ToCString(filter), strTitle = ToCString(title);
    const DWORD dwFlags = OFN_HIDEREADONLY | (bOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    CFileDialog dlg(bOpen, bOpen ? nullptr : "png", name.isEmpty() ? nullptr : static_cast<LPCSTR>(strName), dwFlags,
                    strFilter, nullptr);
    dlg.m_ofn.lpstrTitle = strTitle;
    return dlg.DoModal() == IDOK ? ToQString(dlg.GetPathName()) : QString();
}

// Compares device and inode rather than names, so the log is recognised through a link or another
// spelling of its path. With no document, no log name or a failing stat the answer is false.
bool IsStationLog(dev_t device, ino_t inode)
{
    CFrameWnd* pFrame = AfxGetMainWnd() ? dynamic_cast<CFrameWnd*>(AfxGetMainWnd()) : nullptr;
    auto* pDoc = pFrame ? dynamic_cast<CNobrelDoc*>(pFrame->GetActiveDocument()) : nullptr;
    struct stat info {};
    return pDoc && !pDoc->Core().LogFile().IsEmpty() && ::stat(pDoc->Core().LogFile(), &info) == 0 && info.st_dev == device &&
           info.st_ino == inode;
}

} // namespace

QString StationKeptFile(dev_t device, ino_t inode)
{
    if (IsStationLog(device, inode))
        return QStringLiteral("the telemetry log");
    if (IsLineCaptureFile(device, inode))
        return QStringLiteral("the line capture");
    return {};
}

nobrel::image::ViewerHooks StationViewerHooks()
{
    nobrel::image::ViewerHooks hooks;
    hooks.chooseOpen = [](const QString& title, const QString& filter) {
        return ChooseFile(TRUE, title, QString(), filter);
    };
    hooks.chooseSave = [](const QString& title, const QString& suggested) {
        return ChooseFile(FALSE, title, suggested, QStringLiteral("PNG Images (*.png)|*.png||"));
    };
    hooks.showError = [](const QString& title, const QString& text) {
        MessageBoxA(nullptr, ToCString(text), ToCString(title), MB_OK | MB_ICONERROR);
    };
    // The hooks keep a pointer to the application's store, so they must not be used after the
    // application object is gone.
    hooks.pStore = &AfxGetApp()->GetProfileStore();
    hooks.kept = &StationKeptFile;
    return hooks;
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets other files use it.
const char* const kViewerPlace = "Viewer";

// Constructor and destructor are defined here, where the viewer's full type is known, as
// unique_ptr requires.
CImageViewerHost::CImageViewerHost() = default;
CImageViewerHost::~CImageViewerHost() = default;

// Only a transfer sets the last image. A file chosen in the dialog is not remembered, so the next
// call asks again.
void CImageViewerHost::OnImageView()
{
    QString path = ToQString(m_strLastImage);
    if (path.isEmpty()) {
        path = ChooseFile(TRUE, QStringLiteral("View Image"), QString(),
                          QStringLiteral("*.Raw|*.Raw;*.raw;*.RAW|All Files (*.*)|*.*||"));
        if (path.isEmpty())
            return;
    }
    Show(path);
}

void CImageViewerHost::Show(const QString& path)
{
    const bool bFirst = !m_pViewer;
    if (bFirst)
        m_pViewer = std::make_unique<nobrel::image::ImageViewer>(StationViewerHooks());
    // Opened before the first showing, so the window appears with its picture. The result is not
    // tested: the window comes to the front either way.
    m_pViewer->OpenFile(path);
    if (bFirst)
        nobrel::app::ShowPlaced(kViewerPlace, *m_pViewer, AfxGetMainWnd() ? AfxGetMainWnd()->GetWidget() : nullptr);
    m_pViewer->show();
    m_pViewer->raise();
    m_pViewer->activateWindow();
}

void CImageViewerHost::SavePlace() const
{
    if (m_pViewer && m_pViewer->isVisible())
        nobrel::app::SavePlace(kViewerPlace, *m_pViewer);
}

// The path is kept even with no viewer open, so that View Image finds it afterwards. A viewer
// opened halfway through does not join in, as it would get blocks of a transfer whose start it
// never saw.
void CImageViewerHost::TransferStarted(const QString& path, const nobrel::image::DownloadInfo& info)
{
    m_strLastImage = ToCString(path);
    m_bLive = m_pViewer && m_pViewer->isVisible();
    if (m_bLive)
        m_pViewer->TransferStarted(path, info);
}

void CImageViewerHost::TransferCycle(const nobrel::image::CycleEntry& entry, QByteArrayView data, int nBlocksToCome)
{
    if (m_bLive)
        m_pViewer->TransferCycle(entry, data, nBlocksToCome);
}

void CImageViewerHost::TransferEnded()
{
    if (m_bLive)
        m_pViewer->TransferEnded();
    m_bLive = false;
}
