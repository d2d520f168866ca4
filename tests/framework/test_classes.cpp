/*
 * Implements a minimal document, view, frame and application whose handlers append short strings
 * to one shared log, so tests can check creation order and command routing. Register ties the
 * classes together in a document template, and OnFileNew then creates the objects. ID_TEST_ALL is
 * mapped in all four classes, and the other test commands in fewer, so the logged name tells which
 * object took a command. OpenAppTest opens such an application before each test and closes it
 * afterwards, clearing the log once the start-up events are over.
 */
#include "test_classes.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace nobrel::test {

// A function-local static, so the log exists from the first call, whichever object notes something
// first.
std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace {
void Note(const std::string& event) { EventLog().push_back(event); }
} // namespace

// ---- TestDoc ----

IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
    ON_COMMAND(ID_TEST_ALL, OnTestCommand)
    ON_COMMAND(ID_TEST_DOC, OnTestCommand)
END_MESSAGE_MAP()

TestDoc::TestDoc() { Note("document constructed"); }
TestDoc::~TestDoc() { Note("document destroyed"); }

BOOL TestDoc::OnNewDocument()
{
    // Noted after the base class succeeds, unlike OnOpenDocument, which notes the attempt before
    // the outcome is known.
    if (!CDocument::OnNewDocument())
        return FALSE;
    Note("OnNewDocument");
    return TRUE;
}

BOOL TestDoc::OnOpenDocument(LPCSTR lpszPathName)
{
    Note("OnOpenDocument");
    return CDocument::OnOpenDocument(lpszPathName);
}

void TestDoc::OnCloseDocument()
{
    Note("OnCloseDocument");
    CDocument::OnCloseDocument();
}

void TestDoc::Serialize(CArchive& ar)
{
    // Saving writes the three bytes "doc"; loading reads nothing.
    if (ar.IsStoring())
        ar.Write("doc", 3);
}

void TestDoc::OnTestCommand() { Note("document"); }

// ---- TestView ----

IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_COMMAND(ID_TEST_ALL, OnTestCommand)
    ON_COMMAND(ID_TEST_VETOED, OnVetoed)
    ON_UPDATE_COMMAND_UI(ID_TEST_VETOED, OnUpdateVetoed)
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

TestView::TestView() { Note("view constructed"); }
TestView::~TestView() { Note("view destroyed"); }

int TestView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    Note("view created");
    // The window exists once the base OnCreate has succeeded, so its font can be measured here for
    // OnDraw to use.
    CClientDC dc(this);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    m_nLineHeight = tm.tmHeight;
    SetTimer(1, 1000, nullptr);
    return 0;
}

void TestView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // Records the state at this moment: with a main, active and still hidden frame the entry reads
    // "OnInitialUpdate main active hidden".
    auto* frame = GetParentFrame();
    const bool isMain = AfxGetMainWnd() == frame;
    const bool isActive = frame && frame->GetActiveView() == this;
    const bool hidden = frame && !frame->IsWindowVisible();
    Note(std::string("OnInitialUpdate") + (isMain ? " main" : "") + (isActive ? " active" : "") +
         (hidden ? " hidden" : ""));
}

void TestView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == 1)
        ++m_nTicks;
    Default();
}

void TestView::OnDraw(CDC* pDC)
{
    // Counts screen and printer drawing alike; m_nPrintedDraws counts the printing part.
    ++m_nDraws;
    if (pDC->IsPrinting())
        ++m_nPrintedDraws;
    CRect rect;
    GetClientRect(&rect);
    pDC->SelectStockObject(BLACK_PEN);
    // With a line height of 16 the line runs at y 8 and the text starts at y 16.
    pDC->MoveTo(0, m_nLineHeight / 2);
    pDC->LineTo(rect.Width(), m_nLineHeight / 2);
    pDC->TextOut(0, m_nLineHeight, m_strText);
}

BOOL TestView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void TestView::OnTestCommand() { Note("view"); }
void TestView::OnVetoed() { Note("vetoed command ran"); }
void TestView::OnUpdateVetoed(CCmdUI* pCmdUI)
{
    // Counts every update request, so a test can tell that the command was disabled by asking this
    // handler.
    ++m_nVetoUpdates;
    pCmdUI->Enable(FALSE);
}

// ---- TestFrame ----

IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_TEST_ALL, OnTestCommand)
    ON_COMMAND(ID_TEST_DOC, OnTestCommand)
    ON_COMMAND(ID_TEST_FRAME, OnTestCommand)
    ON_MESSAGE(WM_TEST_POSTED, OnPosted)
END_MESSAGE_MAP()

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

TestFrame::TestFrame() { Note("frame constructed"); }
TestFrame::~TestFrame() { Note("frame destroyed"); }

// Returns a reference to a static, so a test can assign to it. It must be set before the frame is
// created, because PreCreateWindow reads it, and it keeps its value for later frames.
bool& TestFrame::KeepDocumentTitle()
{
    static bool keep = false;
    return keep;
}

BOOL TestFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    Note("frame PreCreateWindow");
    cs.lpszName = "Fixed Caption";
    if (!KeepDocumentTitle())
        cs.style &= ~FWS_ADDTOTITLE;
    return CFrameWnd::PreCreateWindow(cs);
}

int TestFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Returning -1 from here on makes window creation fail.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The short circuit loads the buttons only into a toolbar that was created.
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_TEST))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    // Docking is enabled on the bar and on the frame before the bar is docked.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    Note("frame created");
    return 0;
}

void TestFrame::OnTestCommand() { Note("frame"); }

LRESULT TestFrame::OnPosted(WPARAM wParam, LPARAM)
{
    m_posted.push_back(wParam);
    return 0;
}

// ---- TestApp ----

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_TEST_ALL, OnTestCommand)
    ON_COMMAND(ID_TEST_DOC, OnTestCommand)
    ON_COMMAND(ID_TEST_FRAME, OnTestCommand)
    ON_COMMAND(ID_TEST_APP, OnTestCommand)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

TestApp::TestApp() = default;

void TestApp::Register()
{
    // Loads up to four recent files before the registry key is set.
    LoadStdProfileSettings(4);
    SetRegistryKey("NobrelFrameworkTest");
    // The application takes ownership of the template.
    AddDocTemplate(
        new CSingleDocTemplate(IDR_TEST, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
}

// Null when there is no main window or its active view is of another class; Doc relies on this in
// turn.
TestView* TestApp::View() const { return Frame() ? dynamic_cast<TestView*>(Frame()->GetActiveView()) : nullptr; }

TestDoc* TestApp::Doc() const { return View() ? dynamic_cast<TestDoc*>(View()->GetDocument()) : nullptr; }

void TestApp::OnTestCommand() { Note("app"); }

// ---- OpenAppTest ----

void ClearTestSettings()
{
    // The names must match the AFX_IDS_APP_TITLE string and the key in Register, or another file
    // would be removed.
    CProfileStore store;
    store.SetApplicationName("TestApp");
    store.SetRegistryKey("NobrelFrameworkTest");
    QFile::remove(QString::fromStdString(store.GetFileName().str()));
}

void OpenAppTest::SetUp()
{
    // Must come before Register, which reads the recent files.
    ClearTestSettings();
    EventLog().clear();
    app.Register();
    app.OnFileNew();
    frame = app.Frame();
    view = app.View();
    // A fatal failure here skips the test body, so tests may use both pointers unchecked.
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    frame->OnIdleUpdateCmdUI();
    EventLog().clear();
}

void OpenAppTest::TearDown()
{
    // A test may have closed the frame itself, leaving no main window.
    if (app.m_pMainWnd)
        app.m_pMainWnd->SendMessage(WM_CLOSE);
    FlushEvents();
}

} // namespace nobrel::test
