/*
 * Prints and previews views on two printers made on first use, one for ordinary jobs and one that
 * writes PDF. Both commands fill a CPrintInfo, have OnPreparePrinting settle the printer, with
 * DoPreparePrinting doing that work, and then let PrintTo run the page loop.
 */
#include "app.h"
#include "docview.h"
#include "wnd_private.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

using namespace nobrel::platform;

namespace nobrel::platform {
namespace {

// While not empty, this path sends jobs to a PDF file and no print dialog is shown.
CString g_printOutputFile;
PrintDialogHandler g_printDialogHandler;
std::unique_ptr<QPrinter> g_printer;
std::unique_ptr<QPrinter> g_filePrinter;

// Printers must go before the application object does.
void DropPrinters()
{
    g_printer.reset();
    g_filePrinter.reset();
}

// Registered at each creation, because Qt runs such routines once, as the application object goes;
// a printer made under a later one needs a new entry.
void ScheduleDrop() { qAddPostRoutine(DropPrinters); }

QPrinter& FilePrinter()
{
    if (!g_filePrinter) {
        ScheduleDrop();
        g_filePrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    // Set at each call, since the path may have changed since the printer was made.
    g_filePrinter->setOutputFormat(QPrinter::PdfFormat);
    g_filePrinter->setOutputFileName(ToQt(g_printOutputFile));
    return *g_filePrinter;
}

} // namespace

void SetPrintOutputFile(const CString& pdfPath) { g_printOutputFile = pdfPath; }
CString GetPrintOutputFile() { return g_printOutputFile; }

// Returns the old handler so that a caller can put it back.
PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler)
{
    auto previous = std::move(g_printDialogHandler);
    g_printDialogHandler = std::move(handler);
    return previous;
}

QPrinter& AfxGetPrinter()
{
    if (!g_printer) {
        ScheduleDrop();
        g_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *g_printer;
}

int RunPrintDialog(QDialog& dialog)
{
    if (g_printDialogHandler)
        return g_printDialogHandler(dialog);
    return dialog.exec();
}

QWidget* DialogParent(const CWnd* pWnd)
{
    CWnd* top = pWnd ? pWnd->GetTopLevelParent() : nullptr;
    return top ? top->GetWidget() : nullptr;
}

} // namespace nobrel::platform

CPrintInfo::CPrintInfo() = default;

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    if (!pInfo)
        return FALSE;
    if (!GetPrintOutputFile().IsEmpty()) {
        pInfo->m_pPrinter = &FilePrinter();
        return TRUE;
    }
    pInfo->m_pPrinter = &AfxGetPrinter();
    // Preview and direct printing take the shared printer as it is, without asking.
    if (pInfo->m_bPreview || pInfo->m_bDirect)
        return TRUE;
    QPrintDialog dialog(pInfo->m_pPrinter, DialogParent(this));
    dialog.setWindowTitle(QStringLiteral("Print"));
    return RunPrintDialog(dialog) == QDialog::Accepted;
}

void CView::PrintTo(QPrinter& printer, CPrintInfo& info)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (!info.m_bPreview)
            AfxMessageBox("Failed to start print job.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Draw in screen units so positions and font sizes agree with the screen.
    QWidget* view = GetWidget();
    const double screenX = view ? view->logicalDpiX() : 96.0;
    const double screenY = view ? view->logicalDpiY() : 96.0;
    // A 1200 dpi printer and a 96 dpi screen give 12.5, so a printable width of 9600 pixels
    // becomes 768 drawing units.
    const double sx = printer.logicalDpiX() / screenX;
    const double sy = printer.logicalDpiY() / screenY;
    painter.scale(sx, sy);
    QFont font = view ? view->font() : QApplication::font();
    // A font sized in points would grow with the printer's resolution and again with the painter's
    // scale; a pixel size is scaled once.
    font.setPixelSize(QFontInfo(font).pixelSize());
    painter.setFont(font);

    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    info.m_rectDraw = CRect(0, 0, static_cast<int>(page.width() / sx), static_cast<int>(page.height() / sy));
    CDC dc(&painter, TRUE);
    OnBeginPrinting(&dc, &info);
    // The last page is read again on each turn, so handlers may still change it while printing.
    for (UINT nPage = info.GetMinPage(); nPage <= info.GetMaxPage() && info.m_bContinuePrinting; ++nPage) {
        info.m_nCurPage = nPage;
        // begin() has already opened the first page.
        if (nPage > info.GetMinPage())
            printer.newPage();
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        OnPrint(&dc, &info);
    }
    OnEndPrinting(&dc, &info);
    painter.end();
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    info.m_bDirect = CurrentCommandId() == ID_FILE_PRINT_DIRECT;
    if (!OnPreparePrinting(&info))
        return;
    PrintTo(info.m_pPrinter ? *info.m_pPrinter : AfxGetPrinter(), info);
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    QPrinter& printer = info.m_pPrinter ? *info.m_pPrinter : AfxGetPrinter();
    QPrintPreviewDialog dialog(&printer, DialogParent(this));
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // The view may be destroyed while the dialog runs, and the preview can ask for painting more
    // than once; the token is tested each time.
    const auto alive = WndPrivate::AliveToken(*this);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &info, alive](QPrinter* p) {
        if (!alive.expired())
            PrintTo(*p, info);
    });
    RunPrintDialog(dialog);
}
