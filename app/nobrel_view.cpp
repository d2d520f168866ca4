/*
 * Drives the station window from a one-second timer: a tick that finds new telemetry in the core
 * redraws the views, clears the flag and appends to the log. Creating the window measures the line
 * height and starts the timer, and the reader starts at the initial update. Printing is left to
 * the framework.
 */
#include "nobrel_view.h"
#include "nobrel_doc.h"

#include "command_ids.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CNobrelView, CView)

BEGIN_MESSAGE_MAP(CNobrelView, CView)
ON_COMMAND(ID_EDIT_COMMUNICATIONS, OnEditCommunications)
ON_COMMAND(ID_IMAGE_REQUEST, OnImageRequest)
ON_COMMAND(ID_EDIT_USERPROFILE, OnEditUserProfile)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CNobrelView::CNobrelView()
{
    LoadUserProfile();
}

CNobrelView::~CNobrelView() = default;

CNobrelDoc* CNobrelView::GetDocument() const
{
    return static_cast<CNobrelDoc*>(m_pDocument);
}

BOOL CNobrelView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CView::PreCreateWindow(cs);
}

int CNobrelView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    CClientDC dc(this);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    m_nLineHeight = tm.tmHeight;
    SetTimer(1, 1000, nullptr);
    return 0;
}

void CNobrelView::OnTimer(UINT_PTR)
{
    CNobrelDoc* pDoc = GetDocument();
    // A tick that finds the flag set makes one redraw and one log call, however many frames set
    // it.
    if (pDoc->Core().HasNewTelemetry() == 1) {
        pDoc->UpdateAllViews(nullptr);
        pDoc->Core().ClearNewTelemetry();
        AppendTelemetryLog();
    }
    Default();
}

void CNobrelView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    GetDocument()->StartReader();
}

BOOL CNobrelView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CNobrelView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CNobrelView::OnEndPrinting(CDC*, CPrintInfo*) {}
