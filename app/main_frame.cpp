/*
 * Runs the main window: it creates the bars, history panes, image viewer and automatic fetch, and
 * passes commands, timer ticks and the reader's messages on to them. The station view comes first,
 * since its document supplies the history, the image transfers and the sky; where there is no
 * view, the parts that need a document are left out and their pointers stay null. A timer then
 * tends the line each second and refreshes what is shown of it. Closing stores the window places,
 * and the destructor takes this frame's hooks out of the document.
 */
#include "main_frame.h"

#include "autofetch_window.h"
#include "command_line.h"
#include "health_panel.h"
#include "help_window.h"
#include "history_panes.h"
#include "image_viewer_host.h"
#include "link_display.h"
#include "nobrel_app.h"
#include "nobrel_doc.h"
#include "nobrel_view.h"
#include "station_dialog.h"
#include "window_place.h"

#include <QApplication>
#include <QMainWindow>

#include "app.h"
#include "command_ids.h"
#include "file_dialog.h"
#include "line_capture.h"
#include "nobrel_resources.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND(ID_FILE_CAPTURE, OnFileCapture)
ON_UPDATE_COMMAND_UI(ID_FILE_CAPTURE, OnUpdateFileCapture)
ON_COMMAND(ID_VIEW_GRAPHS, OnViewGraphs)
ON_COMMAND(ID_VIEW_HEALTH, OnViewHealth)
ON_UPDATE_COMMAND_UI(ID_VIEW_HEALTH, OnUpdateViewHealth)
ON_COMMAND(ID_VIEW_PASSES, OnViewPasses)
ON_COMMAND(ID_EDIT_STATION, OnEditStation)
ON_COMMAND(ID_IMAGE_VIEW, OnImageView)
ON_COMMAND(ID_IMAGE_CATALOGUE, OnImageCatalogue)
ON_COMMAND(ID_IMAGE_FILL, OnImageFill)
ON_COMMAND(ID_HELP_GUIDE, OnHelpGuide)
END_MESSAGE_MAP()

namespace {

// The panes from left to right. ShowLink finds its pane by ID, so the order here can change
// without touching it.
const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_LINK, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// The names under which places are stored. Saving and restoring must use the same one, and a
// changed name no longer finds the place stored before.
constexpr const char* kMainPlace = "Main";
constexpr const char* kHelpPlace = "Help";

// Once a second: keeps the line up and shows its state.
constexpr UINT_PTR kLinkTimer = 1;

} // namespace

// Defined here because the unique_ptr members need their full types, which the header only
// declares.
CMainFrame::CMainFrame() = default;

// The body runs before the members are destroyed, so the viewer is still there to compare with. A
// listener that is no longer this frame's viewer is left alone.
CMainFrame::~CMainFrame()
{
    // The document outlives its frame: it must not keep the viewer's address, nor call back here.
    if (m_pImageDoc && m_pImageDoc->m_pImageListener == m_pImageViewer.get())
        m_pImageDoc->m_pImageListener = nullptr;
    if (m_pSkyDoc)
        m_pSkyDoc->Core().Sky().SetOnChanged({});
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszName = "Tavrik Ground Station rev 1.3";
    // Without this style the framework does not add the document's title, and the caption stays as
    // set above.
    cs.style &= ~FWS_ADDTOTITLE;
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Must come first: creating the frame leads to OnCreateClient, which sets the m_pStationView
    // that the steps below depend on. Returning -1 here or below makes the creation of the window
    // fail.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, sizeof indicators / sizeof indicators[0]))
        return -1;
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    // The bar and the frame must both allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    // The panes get the address of the document's history, not a copy, so the document has to
    // outlive them.
    if (m_pStationView)
        m_pHistoryPanes = std::make_unique<CHistoryPanes>(static_cast<QMainWindow*>(GetWidget()),
                                                          &m_pStationView->GetDocument()->Core().History());
    // Made even without a document, because OnImageView uses it without a check.
    m_pImageViewer = std::make_unique<CImageViewerHost>();
    m_pImageDoc = m_pStationView ? m_pStationView->GetDocument() : nullptr;
    if (m_pImageDoc) {
        m_pImageDoc->m_pImageListener = m_pImageViewer.get();
        m_pAutoFetch = std::make_unique<CAutoFetchWindow>(*this, *m_pImageDoc);
    }
    // m_pSkyDoc is set only when the panes exist too, because HandSky uses both without a check.
    // The direct call hands over the sky as it stands now; the callback covers later changes.
    if (m_pImageDoc && m_pHistoryPanes) {
        m_pSkyDoc = m_pImageDoc;
        m_pSkyDoc->Core().Sky().SetOnChanged([this] { HandSky(); });
        HandSky();
    }
    SetTimer(kLinkTimer, 1000, nullptr);
    // Fills the pane at once instead of leaving it until the first tick, a second later.
    ShowLink();
    // Every window of the program, in every size the desktop asks for.
    QApplication::setWindowIcon(nobrel::res::ProgramIcon());
    GetWidget()->setWindowIcon(nobrel::res::ProgramIcon());
    // Left until the view and the panes exist, since the default size is worked out from them.
    RestoreMainPlace();
    return 0;
}

// Where the window was left, with its maximised state as the start-up show
// state unless the command line gave one; with nothing stored, the default.
void CMainFrame::RestoreMainPlace()
{
    bool bMaximized = false;
    if (!nobrel::app::RestorePlace(kMainPlace, *GetWidget(), &bMaximized)) {
        if (m_pStationView && m_pStationView->GetWidget())
            nobrel::app::PlaceNew(*GetWidget(),
                                  nobrel::app::MainWindowSize(*m_pStationView->GetWidget(),
                                                              m_pHistoryPanes ? m_pHistoryPanes->Health() : nullptr),
                                  nullptr);
        return;
    }
    // SW_SHOWDEFAULT is taken to mean that no show state was asked for; another value wins over
    // the stored one.
    if (CWinApp* pApp = AfxGetApp(); bMaximized && pApp->m_nCmdShow == SW_SHOWDEFAULT)
        pApp->m_nCmdShow = SW_SHOWMAXIMIZED;
}

void CMainFrame::SavePlaces() const
{
    // A window that is not on the screen leaves the stored places as they were.
    if (!IsWindowVisible())
        return;
    nobrel::app::SavePlace(kMainPlace, *GetWidget());
    if (m_pHistoryPanes)
        m_pHistoryPanes->SavePlaces();
    if (m_pImageViewer)
        m_pImageViewer->SavePlace();
    if (m_pHelp && m_pHelp->isVisible())
        nobrel::app::SavePlace(kHelpPlace, *m_pHelp);
}

// The steps of a tick have an order: the line is tended first, then the sharing and the display,
// and the automatic fetch gets its turn last. While a fetch is running the tick stops early, so
// the link display is not refreshed from here either.
void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kLinkTimer) {
        CFrameWnd::OnTimer(nIDEvent);
        return;
    }
    if (m_pAutoFetch && m_pAutoFetch->Running())
        return; // a fetch has the port: no reconnect from here
    if (m_pStationView)
        m_pStationView->GetDocument()->KeepLineUp();
    theApp.m_sharing.FollowCallsign();
    ShowLink();
    if (m_pAutoFetch)
        m_pAutoFetch->Tick();
}

void CMainFrame::ShowLink()
{
    const CNobrelDoc* pDoc = m_pStationView ? m_pStationView->GetDocument() : nullptr;
    const int nPane = m_wndStatusBar.CommandToIndex(ID_INDICATOR_LINK);
    // A negative index means that the status bar has no such pane.
    if (!pDoc || nPane < 0)
        return;
    const CStationLink& link = pDoc->Core().Link();
    m_wndStatusBar.SetPaneText(nPane, link.PaneText().c_str());
    m_wndStatusBar.SetTipText(nPane, LinkTip(link).c_str());
    if (!m_pHistoryPanes)
        return;
    // The link's rows come first and the sharing rows after them, in one list for the panel.
    std::vector<std::pair<QString, QString>> rows;
    for (const CLinkRow& row : LinkRows(link))
        rows.emplace_back(QString::fromStdString(row.strLabel), QString::fromStdString(row.strValue));
    for (const auto& [label, value] : SharingRows(theApp.m_sharing))
        rows.emplace_back(QString::fromStdString(label), QString::fromStdString(value));
    m_pHistoryPanes->ShowLink(rows);
}

// Needs both m_pSkyDoc and m_pHistoryPanes; OnCreate registers it only when it has them. The
// reason text goes along with the sky.
void CMainFrame::HandSky()
{
    const CStationSky& sky = m_pSkyDoc->Core().Sky();
    m_pHistoryPanes->SetSky(sky.Sky(), sky.Why());
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (!CFrameWnd::OnCreateClient(lpcs, pContext))
        return FALSE;
    // The base class has to create the view before it can be found by its ID. A view of another
    // class gives null, which the users of this pointer test for.
    m_pStationView = dynamic_cast<CNobrelView*>(GetDlgItem(AFX_IDW_PANE_FIRST));
    return TRUE;
}

// Starts recording the raw bytes of the line into a file, or stops it.
void CMainFrame::OnFileCapture()
{
    // One command both starts and stops; the menu's check mark asks the same function, so the two
    // agree.
    if (LineCaptureActive()) {
        StopLineCapture();
        return;
    }
    CFileDialog dlg(FALSE, "cap", "pass.cap", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Line Captures (*.cap)|*.cap|All Files (*)|*||", nullptr);
    dlg.m_ofn.lpstrTitle = "Capture Line to File";
    if (dlg.DoModal() != IDOK)
        return;
    // With no station document active, the capture is given an empty log name.
    const auto* pDoc = dynamic_cast<const CNobrelDoc*>(GetActiveDocument());
    BeginLineCapture(dlg.GetPathName(), pDoc ? pDoc->Core().LogFile() : CString());
}

void CMainFrame::OnUpdateFileCapture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(LineCaptureActive() ? 1 : 0);
}

void CMainFrame::OnViewGraphs()
{
    if (m_pHistoryPanes)
        m_pHistoryPanes->ShowGraphs();
}

void CMainFrame::OnViewPasses()
{
    if (m_pHistoryPanes)
        m_pHistoryPanes->ShowPasses();
}

// The edited place and source are saved and the sky built from them again.
void CMainFrame::OnEditStation()
{
    CProfileStore& store = AfxGetApp()->GetProfileStore();
    // Read from the store each time, so the dialog starts from what was last saved. Cancelling
    // changes nothing.
    CStationSettings station = CStationSettings::Load(store);
    CStationDialog dlg(station.m_place, COrbitSettings::Load(store), GetWidget());
    if (dlg.exec() != QDialog::Accepted)
        return;
    station.m_place = dlg.EditedPlace();
    station.SavePlace(store);
    dlg.EditedOrbit().Save(store);
    // Comes after both saves, because the sky is built again from the saved settings.
    if (m_pSkyDoc)
        m_pSkyDoc->Core().Sky().Load();
}

void CMainFrame::OnViewHealth()
{
    if (m_pHistoryPanes)
        m_pHistoryPanes->ToggleHealth();
}

void CMainFrame::OnUpdateViewHealth(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pHistoryPanes != nullptr);
    pCmdUI->SetCheck(m_pHistoryPanes && m_pHistoryPanes->HealthVisible() ? 1 : 0);
}

void CMainFrame::OnHelpGuide()
{
    // The guide is made and placed only on the first call; later calls bring the same window
    // forward where it stands.
    if (!m_pHelp) {
        m_pHelp = std::make_unique<nobrel::app::HelpWindow>();
        nobrel::app::ShowPlaced(kHelpPlace, *m_pHelp, GetWidget());
    }
    m_pHelp->show();
    m_pHelp->raise();
    m_pHelp->activateWindow();
}

void CMainFrame::OnImageView()
{
    m_pImageViewer->OnImageView();
}

// An image transfer runs inside a command of the view and uses the document:
// closing now would free both under it. The close is dropped, as a disabled
// window drops it; a signal ends the transfer first and then closes.
void CMainFrame::OnClose()
{
    const CNobrelDoc* pDoc = m_pStationView ? m_pStationView->GetDocument() : nullptr;
    if (pDoc && pDoc->m_bImageTransfer == 1)
        return;
    // Before the base class closes the window, while it is still visible and has a place to save.
    SavePlaces();
    CFrameWnd::OnClose();
}

// The reader's messages go to the station view (whichever view is active);
// the one after them, which nothing posts, is taken and dropped.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These messages are taken before the base class sees them, and count as handled even when
    // there is no station view to receive them.
    switch (message) {
    case WM_DOWNLINK_RAW:
        if (m_pStationView)
            m_pStationView->OnDownlinkRaw();
        return 0;
    case WM_DOWNLINK_TELEMETRY:
        if (m_pStationView)
            m_pStationView->OnDownlinkTelemetry();
        return 0;
    case WM_DOWNLINK_UNUSED:
        if (m_pStationView)
            m_pStationView->OnUnusedMessage();
        return 0;
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}
