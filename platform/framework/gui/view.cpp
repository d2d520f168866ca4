/*
 * Ties a document view to the widget that shows it. Create builds a ViewWidget, attaches it, tells
 * the frame and places it; OnCreate then joins the document named in the create context.
 * Afterwards Qt's paint and resize events reach the view through the widget's owner link, and a
 * command the view does not handle goes on to its document. The destructor undoes the links to
 * frame and document.
 */
#include "docview.h"
#include "wnd_private.h"

#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

using namespace nobrel::platform;

namespace {

class ViewWidget : public QWidget, public HostLink {
public:
    explicit ViewWidget(QWidget* parent) : QWidget(parent)
    {
        // A view is a document: the palette's base and text colours (white and
        // black on a light desktop), followed when the palette or style changes.
        setBackgroundRole(QPalette::Base);
        setForegroundRole(QPalette::Text);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Detach clears the owner link, so a paint between detaching and the widget's deferred
        // deletion draws nothing.
        auto* view = dynamic_cast<CView*>(m_pOwner);
        if (!view)
            return;
        QPainter painter(this);
        CDC dc(&painter, FALSE);
        view->PaintTo(&dc);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // The size travels as two 16-bit halves: 640 by 480 is sent as 0x01E00280.
        if (m_pOwner)
            m_pOwner->SendMessage(WM_SIZE, 0, MAKELPARAM(e->size().width(), e->size().height()));
    }
};

} // namespace

CView::CView() = default;

CView::~CView()
{
    if (m_pFrame)
        m_pFrame->ViewGone(this);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::PostNcDestroy()
{
    // A view must come from new, and its pointer is dead once DestroyWindow returns TRUE.
    delete this;
}

BOOL CView::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                   CCreateContext* pContext)
{
    CREATESTRUCT cs{};
    cs.lpCreateParams = pContext;
    cs.hwndParent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    cs.x = rect.left, cs.y = rect.top, cs.cx = rect.right - rect.left, cs.cy = rect.bottom - rect.top;
    cs.style = dwStyle;
    cs.lpszName = lpszWindowName;
    if (!PreCreateWindow(cs)) {
        // Without a widget DestroyWindow would return early, so the view is freed here directly;
        // after FALSE the caller must drop its pointer.
        PostNcDestroy();
        return FALSE;
    }
    QWidget* parent = pParentWnd ? pParentWnd->GetWidget() : nullptr;
    auto* widget = new ViewWidget(parent);
    AttachCreated(widget, nID);
    if (auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        // Set before FinishCreate, so that a failing OnCreate still has the destructor tell the
        // frame.
        m_pFrame = frame;
        frame->ViewCreated(this);
    }
    // As central widget the view is laid out by the main window and the rectangle is ignored.
    if (auto* main = qobject_cast<QMainWindow*>(parent))
        main->setCentralWidget(widget);
    else if (cs.cx > 0 && cs.cy > 0)
        widget->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    return FinishCreate(cs);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    auto* context = lpCreateStruct ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView*, CView*)
{
    if (bActivate && IsWindow())
        SetFocus();
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*)
{
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::PaintTo(CDC* pDC)
{
    // The null print info marks screen drawing, so overrides of OnPrepareDC must accept it.
    OnPrepareDC(pDC, nullptr);
    OnDraw(pDC);
}

BOOL CView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    if (DispatchCmdMsg(nID, pCmdUI))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, pCmdUI);
}
