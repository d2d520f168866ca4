/*
 * Runs a top-level frame window on a QMainWindow. LoadFrame creates the widget, builds the menu
 * and shortcuts from the resource table and lets creation finish, which may add a view. Menu
 * actions and shortcuts meet in ExecuteCommand, which checks that the command is enabled and then
 * routes it through OnCmdMsg to the active view, the frame and the application. OnIdleUpdateCmdUI
 * refreshes menu items and bars, from a timer after activity or when a menu opens. Handlers may
 * delete the frame, so code that continues after them holds an alive token, and Qt callbacks look
 * the frame up through its widget each time.
 */
#include "app.h"
#include "docview.h"
#include "idle_activity.h"
#include "picture_icon.h"
#include "resources.h"
#include "wnd_private.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <utility>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QThread>
#include <QToolBar>

#include <algorithm>

using namespace nobrel::platform;

namespace {

// The Qt side of a frame: close requests and status tips go to the owning frame, other events to
// QMainWindow.
class FrameWidget : public QMainWindow, public HostLink {
public:
    // Closing must not delete the widget, since the frame decides when its window goes.
    FrameWidget() { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The frame decides (it may close its document); Qt must not hide it.
        // A disabled window takes no close from the window manager or the
        // session, as it takes no other input.
        e->ignore();
        if (m_pOwner && isEnabled())
            m_pOwner->SendMessage(WM_CLOSE);
    }
    bool event(QEvent* e) override
    {
        // Qt sends an empty tip when the pointer leaves an item, which brings the idle text back.
        // Returning true keeps QMainWindow from handling the tip as well.
        if (e->type() == QEvent::StatusTip) {
            if (auto* frame = dynamic_cast<CFrameWnd*>(m_pOwner)) {
                const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
                frame->SetMessageText(tip.isEmpty() ? IdlePromptText() : FromQt(tip));
            }
            return true;
        }
        return QMainWindow::event(e);
    }
};

// Gives 0 for a key with no translation; BuildAccelerators drops such entries. Letters and digits
// have the same codes in both sets.
int QtKey(UINT vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<int>(vk);
    // Function keys run in sequence in both sets: VK_F6 (0x75) is 5 past VK_F1 (0x70) and becomes
    // Qt::Key_F1 + 5, Qt::Key_F6.
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

// Packs modifiers and key into one int, as QKeySequence takes it: FCONTROL with 'N' gives Ctrl+N.
// FVIRTKEY plays no part.
QKeySequence KeySequence(const AccelEntry& a)
{
    int mods = 0;
    if (a.fVirt & FCONTROL)
        mods |= Qt::ControlModifier;
    if (a.fVirt & FSHIFT)
        mods |= Qt::ShiftModifier;
    if (a.fVirt & FALT)
        mods |= Qt::AltModifier;
    return QKeySequence(mods | QtKey(a.key));
}

// Null when the widget's owner is not a CFrameWnd, so callers test the result.
CFrameWnd* FrameOf(QWidget* w) { return dynamic_cast<CFrameWnd*>(OwnerOf(w)); }

// A frame can be destroyed before the event loop starts; loopLevel is then 0 and there is nothing
// to leave.
void EndEventLoop()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// Labels a recent file with a number as mnemonic: "/data/R&D.raw" at index 0 becomes "&1
// R&&D.raw", the doubled ampersand showing as one. Without a slash lastIndexOf gives -1 and the
// whole path is used. The name is filled in last, so a "%1" inside it is not taken for a
// placeholder.
QString MenuEntryText(const CString& path, int index)
{
    QString name = ToQt(path);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    name = name.mid(slash + 1).replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(name);
}

} // namespace

namespace nobrel::platform {
// Falls back to "Ready" when the string is absent or empty, so the message pane does not go blank.
CString IdlePromptText()
{
    const CString text = AfxLoadString(AFX_IDS_IDLEMESSAGE);
    return text.IsEmpty() ? CString("Ready") : text;
}
} // namespace nobrel::platform

// Delay from the first noticed activity to the update, which allows at most about five timed
// updates a second.
constexpr int kIdleUpdateMs = 200;

// Qt objects are held by QPointer because their Qt parents may delete them first; bars and views
// are plain pointers that the frame does not own.
struct CFrameWnd::State {
    QPointer<QMainWindow> main;
    // Command id and action of each menu item built from the table, the recent-file placeholder
    // included. The file entries themselves are in mruActions.
    std::vector<std::pair<UINT, QPointer<QAction>>> items;
    QPointer<QMenu> mruMenu;
    QPointer<QAction> mruPlaceholder;
    std::vector<QPointer<QAction>> mruActions;
    // The names the menu was last built from; UpdateRecentFiles rebuilds only when the
    // application's list differs.
    std::vector<CString> mruShown;
    std::vector<AccelEntry> accels;
    std::vector<CControlBar*> bars;
    std::vector<CView*> views;
    // Connection to the dispatcher's signal, whose lambda holds a raw pointer to this state, so it
    // is cut before the state goes.
    QMetaObject::Connection idle;
    QPointer<QTimer> idleTimer;     // coalesces the idle updates
    std::uint64_t activitySeen = 0; // CommandActivity() at the last idle update
    DWORD dockStyle = 0;
    // Set during OnIdleUpdateCmdUI, so that a handler leading back there does not start a second
    // pass.
    bool updating = false;
};

// The ids in this range are commands and also the control ids of the bars they toggle, which is
// why the handlers can pass them to GetControlBar.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_state(std::make_unique<State>()) {}

// Views and bars still registered may outlive the frame, so their pointers back to it are cleared.
CFrameWnd::~CFrameWnd()
{
    QObject::disconnect(m_state->idle);
    for (CView* view : m_state->views)
        view->m_pFrame = nullptr;
    for (CControlBar* bar : m_state->bars)
        bar->m_pDockSite = nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

// Returns FALSE with the frame already deleted when PreCreateWindow refuses, so the caller must
// not touch it after a failure.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd*, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    m_strTitle = AfxLoadStringLine(nIDResource, 0);
    CREATESTRUCT cs{};
    cs.lpCreateParams = pContext;
    cs.style = dwDefaultStyle;
    cs.lpszName = m_strTitle;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // PreCreateWindow may have changed the style and title, so both are read back.
    m_dwStyle = cs.style;
    m_strTitle = cs.lpszName;

    auto* main = new FrameWidget;
    m_state->main = main;
    AttachCreated(main, 0);
    main->setWindowTitle(ToQt(m_strTitle));
    // Width and height count only together: 800 by CW_USEDEFAULT gives 640 by 480. The position
    // follows the same rule, and is otherwise left to the window system.
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT && cs.cx > 0 && cs.cy > 0)
        main->resize(cs.cx, cs.cy);
    else
        main->resize(640, 480);
    if (cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT)
        main->move(cs.x, cs.y);
    if (const ResourceTable* table = AfxGetResources()) {
        if (table->iconPath)
            main->setWindowIcon(PictureIcon({{32, ToQt(table->iconPath)}})); // decoded if shown
        // The table's menu and accelerators belong to the frame whose resource id is menuId;
        // another frame gets neither.
        if (table->menuId == nIDResource)
            BuildMenu(*table);
        if (table->menuId == nIDResource)
            BuildAccelerators(*table);
    }
    // The toolbar and status panes follow their commands when the event loop
    // goes idle after something that may have changed them (idle_activity.h),
    // at most a few times a second: a busy line makes the loop go idle after
    // every hand-off, and updating every item each time would cost more than
    // the hand-off itself. A quiet station is not woken for them at all.
    m_state->idleTimer = new QTimer(main);
    m_state->idleTimer->setSingleShot(true);
    m_state->idleTimer->setInterval(kIdleUpdateMs);
    // Starting from the present count means that only later activity sets off the timer.
    m_state->activitySeen = CommandActivity();
    QObject::connect(m_state->idleTimer, &QTimer::timeout, main, [main, state = m_state.get()] {
        if (CFrameWnd* frame = FrameOf(main)) { // the state lives as long as its frame
            // Read before the update: activity counted while handlers run then still differs from
            // this value and brings another update.
            state->activitySeen = CommandActivity();
            frame->OnIdleUpdateCmdUI();
        }
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        m_state->idle =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, main, [state = m_state.get()] {
                // A running timer is not restarted, so steady activity cannot keep putting the
                // update off.
                if (state->activitySeen != CommandActivity() && state->idleTimer && !state->idleTimer->isActive())
                    state->idleTimer->start();
            });

    // OnCreate takes the context from this member, so it is set before FinishCreate and cleared
    // after it. The token covers the frame being deleted in between.
    m_pCreateContext = pContext;
    const auto alive = WndPrivate::AliveToken(*this);
    const BOOL bCreated = FinishCreate(cs);
    if (!alive.expired())
        m_pCreateContext = nullptr;
    return bCreated;
}

// Turns the flat table into nested menus. The stack holds the open popups, entry n - 1 being the
// parent of items at depth n. After "File" at depth 0 and a popup at depth 1 it holds two menus; a
// depth 2 item goes into the second, and the next depth 1 item cuts the stack back to "File".
void CFrameWnd::BuildMenu(const ResourceTable& table)
{
    if (!table.menu)
        return;
    QMenuBar* bar = m_state->main->menuBar();
    std::vector<QMenu*> stack;
    // Items are refreshed just before a popup shows, so it does not open with states left from the
    // last idle update. On hiding, the idle prompt returns.
    auto watch = [this](QMenu* menu) {
        QObject::connect(menu, &QMenu::aboutToShow, menu, [main = m_state->main] {
            if (CFrameWnd* frame = FrameOf(main))
                frame->OnIdleUpdateCmdUI();
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [main = m_state->main] {
            if (CFrameWnd* frame = FrameOf(main))
                frame->ShowCommandPrompt(0);
        });
    };
    for (int i = 0; i < table.nMenu; ++i) {
        const MenuEntry& e = table.menu[i];
        if (e.depth <= 0) {
            if (!e.text)
                continue;
            QMenu* menu = bar->addMenu(ToQt(e.text));
            watch(menu);
            stack.assign(1, menu);
            continue;
        }
        if (static_cast<std::size_t>(e.depth) > stack.size())
            continue; // an item without its popup
        // This can only shrink the stack, closing deeper popups; the check above keeps it from
        // growing with null menus.
        stack.resize(static_cast<std::size_t>(e.depth));
        QMenu* parent = stack.back();
        if (!e.text) {
            parent->addSeparator();
        } else if (e.nID == 0) {
            QMenu* sub = parent->addMenu(ToQt(e.text));
            watch(sub);
            stack.push_back(sub);
        } else {
            QAction* action = AddCommandAction(parent, ToQt(e.text), e.nID);
            // The table's flags are a starting state, which stays until an update handler sets
            // something else.
            if (e.flags & (MF_GRAYED | MF_DISABLED))
                action->setEnabled(false);
            if (e.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            m_state->items.emplace_back(e.nID, action);
            // This item marks where recent files are inserted and is shown while there are none.
            if (e.nID == ID_FILE_MRU_FILE1) {
                m_state->mruMenu = parent;
                m_state->mruPlaceholder = action;
            }
        }
    }
}

// The id is stored as the action's data, by which UpdateRecentFiles and FindMenuItem recognise
// recent-file entries. The parent owns the action.
QAction* CFrameWnd::AddCommandAction(QWidget* pParent, const QString& text, UINT nID)
{
    auto* action = new QAction(text, pParent);
    action->setData(nID);
    action->setStatusTip(ToQt(AfxLoadStringLine(nID, 0)));
    QObject::connect(action, &QAction::triggered, action, [main = m_state->main, nID] {
        if (CFrameWnd* frame = FrameOf(main))
            frame->ExecuteCommand(nID);
    });
    pParent->addAction(action);
    return action;
}

void CFrameWnd::BuildAccelerators(const ResourceTable& table)
{
    if (!table.accels)
        return;
    for (int i = 0; i < table.nAccels; ++i) {
        const AccelEntry& a = table.accels[i];
        if (QtKey(a.key) == 0)
            continue;
        // Kept beside the shortcut so that TranslateAccelerator can match keys handed to it from
        // code.
        m_state->accels.push_back(a);
        auto* shortcut = new QShortcut(KeySequence(a), m_state->main);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [main = m_state->main, nID = a.nID] {
            if (CFrameWnd* frame = FrameOf(main))
                frame->ExecuteCommand(nID);
        });
    }
}

// As with WM_CREATE, -1 makes the creation fail and 0 lets it go on.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) { return OnCreateClient(lpCreateStruct, m_pCreateContext) ? 0 : -1; }

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A frame without a view class is valid and is simply created empty.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    // An object of the wrong class has no other owner and is deleted here, whereas a view whose
    // Create fails must not be deleted again.
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr; // the view has deleted itself
    return view;
}

void CFrameWnd::ViewCreated(CView* pView) { m_state->views.push_back(pView); }

// Clearing the active view as well keeps commands from being routed to a view that is gone.
void CFrameWnd::ViewGone(CView* pView)
{
    auto& views = m_state->views;
    views.erase(std::remove(views.begin(), views.end(), pView), views.end());
    if (m_pViewActive == pView)
        m_pViewActive = nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // The pointer changes before the notifications, so both handlers already see the new view as
    // active; the old view is told first.
    m_pViewActive = pViewNew;
    if (!bNotify)
        return;
    if (old)
        old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

// With no active view there is no active document, even if the frame holds views.
CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* view = m_pViewActive;
    // Without an active view the first one is a fallback, and each view showing pDoc replaces it,
    // so the last match wins.
    if (!view)
        for (CView* v : m_state->views)
            if (!view || v->GetDocument() == pDoc)
                view = v;
    if (view)
        SetActiveView(view);
    const auto alive = WndPrivate::AliveToken(*this);
    // Copied because OnInitialUpdate may create or remove views and so change the list during the
    // loop.
    const std::vector<CView*> views = m_state->views;
    for (CView* v : views) {
        v->OnInitialUpdate();
        if (alive.expired())
            return;
    }
    OnUpdateFrameTitle(TRUE);
    if (!bMakeVisible)
        return;
    int nCmdShow = -1;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        nCmdShow = app->m_nCmdShow;
        app->m_nCmdShow = -1; // the start-up show state applies once
    }
    // -1 stands both for a frame that is not the main window and for a main window whose start-up
    // state has been used.
    ShowWindow(nCmdShow == -1 || nCmdShow == SW_SHOWDEFAULT ? SW_SHOW : nCmdShow);
    OnIdleUpdateCmdUI();
}

// With FWS_ADDTOTITLE, document "Run1" in frame "Station" gives "Run1 - Station"; an untitled
// document leaves the frame's title alone.
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    QWidget* w = GetWidget();
    if (!w)
        return;
    CString title = m_strTitle;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc && !doc->GetTitle().IsEmpty())
        title = m_strTitle.IsEmpty() ? doc->GetTitle() : doc->GetTitle() + " - " + m_strTitle;
    w->setWindowTitle(ToQt(title));
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) { m_state->dockStyle = dwDockStyle; }

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, LPCRECT)
{
    auto* toolbar = pBar ? qobject_cast<QToolBar*>(pBar->GetWidget()) : nullptr;
    if (!toolbar || !m_state->main)
        return;
    const DWORD align = pBar->GetBarStyle() & CBRS_ALIGN_ANY;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    // Bottom counts unless top is also allowed; left and right count only as the sole alignment. A
    // bar that allows every side goes to the top.
    if (align & CBRS_ALIGN_BOTTOM && !(align & CBRS_ALIGN_TOP))
        area = Qt::BottomToolBarArea;
    else if (align == CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (align == CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    m_state->main->addToolBar(area, toolbar);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (QWidget* w = pBar ? pBar->GetWidget() : nullptr)
        w->setVisible(bShow != FALSE);
}

// Bars without a window are passed over; null means no created bar has the id.
CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar* bar : m_state->bars)
        if (bar->IsWindow() && static_cast<UINT>(bar->GetDlgCtrlID()) == nID)
            return bar;
    return nullptr;
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar registered twice is kept once, so it is updated once per pass.
    if (std::find(m_state->bars.begin(), m_state->bars.end(), pBar) == m_state->bars.end())
        m_state->bars.push_back(pBar);
}

// The list holds plain pointers, so a bar has to be taken out before it is deleted.
void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    auto& bars = m_state->bars;
    bars.erase(std::remove(bars.begin(), bars.end(), pBar), bars.end());
}

// Without a status bar the text is dropped.
void CFrameWnd::SetMessageText(LPCSTR lpszText)
{
    if (auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR)))
        bar->SetPaneText(0, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) { SetMessageText(AfxLoadString(nID)); }

void CFrameWnd::ShowCommandPrompt(UINT nID)
{
    const CString prompt = nID ? AfxLoadStringLine(nID, 0) : CString();
    SetMessageText(prompt.IsEmpty() ? IdlePromptText() : prompt);
}

// Applies only what the handler set, leaving the rest of the action as it was. A check value other
// than 1 shows as unchecked.
void CFrameWnd::UpdateAction(QAction* pAction, UINT nID)
{
    CCmdUI ui(nID);
    ui.DoUpdate(this, TRUE);
    if (ui.m_bEnableChanged)
        pAction->setEnabled(ui.m_bEnabled != FALSE);
    if (ui.m_bCheckChanged) {
        pAction->setCheckable(true);
        pAction->setChecked(ui.m_nCheck == 1);
    }
    if (ui.m_bTextChanged)
        pAction->setText(ToQt(ui.m_strText));
}

void CFrameWnd::UpdateRecentFiles()
{
    QAction* placeholder = m_state->mruPlaceholder;
    QMenu* menu = m_state->mruMenu;
    if (!placeholder || !menu)
        return;
    std::vector<CString> names;
    if (CWinApp* app = AfxGetApp())
        for (int i = 0; i < app->GetRecentFileCount(); ++i)
            names.push_back(app->GetRecentFile(i));
    if (names != m_state->mruShown) {
        for (QPointer<QAction>& action : m_state->mruActions)
            delete action.data();
        m_state->mruActions.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Ids run on from the first: the third file, i = 2, gets ID_FILE_MRU_FILE1 + 2.
            const UINT nID = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
            QAction* action = AddCommandAction(menu, MenuEntryText(names[i], static_cast<int>(i)), nID);
            // AddCommandAction appends at the menu's end, so the action is moved to just before
            // the placeholder, which keeps the files in list order.
            menu->removeAction(action);
            menu->insertAction(placeholder, action);
            m_state->mruActions.emplace_back(action);
        }
        m_state->mruShown = names;
        // The placeholder is hidden, not deleted, because later rebuilds need it as their
        // insertion point.
        placeholder->setVisible(names.empty());
    }
    if (names.empty())
        UpdateAction(placeholder, ID_FILE_MRU_FILE1);
    for (QPointer<QAction>& action : m_state->mruActions)
        if (action)
            UpdateAction(action, action->data().toUInt());
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (!IsWindow() || m_state->updating)
        return;
    m_state->updating = true;
    const auto alive = WndPrivate::AliveToken(*this);
    // The placeholder is left to UpdateRecentFiles, as it shares its id with the first file's
    // entry.
    for (auto& [nID, action] : m_state->items)
        if (action && nID != ID_FILE_MRU_FILE1)
            UpdateAction(action, nID);
    UpdateRecentFiles();
    const std::vector<CControlBar*> bars = m_state->bars;
    for (CControlBar* bar : bars)
        if (bar->IsWindow())
            bar->OnUpdateCmdUI(this, TRUE);
    // The flag goes with the frame's state, so it is reset only if the frame survived the
    // handlers.
    if (!alive.expired())
        m_state->updating = false;
}

BOOL CFrameWnd::ExecuteCommand(UINT nID)
{
    if (!IsWindow() || !GetWidget()->isEnabled())
        return FALSE;
    // The state is asked for afresh, since a shortcut does not pass through a menu and the last
    // idle update may be out of date.
    CCmdUI ui(nID);
    ui.DoUpdate(this, TRUE);
    if (ui.m_bEnableChanged && !ui.m_bEnabled)
        return FALSE;
    NoteCommandActivity();
    return OnCmdMsg(nID, nullptr);
}

// Visible items come first, then recent files, then hidden items. With files listed,
// ID_FILE_MRU_FILE1 thus finds the first file and not the hidden placeholder.
QAction* CFrameWnd::FindMenuItem(UINT nID) const
{
    for (const auto& [id, action] : m_state->items)
        if (id == nID && action && action->isVisible())
            return action;
    for (const QPointer<QAction>& action : m_state->mruActions)
        if (action && action->data().toUInt() == nID)
            return action;
    for (const auto& [id, action] : m_state->items)
        if (id == nID && action)
            return action;
    return nullptr;
}

// FVIRTKEY is left out of the comparison. FALSE means either no match or a command that was
// refused.
BOOL CFrameWnd::TranslateAccelerator(UINT fVirt, UINT key)
{
    const UINT mask = FCONTROL | FSHIFT | FALT;
    for (const AccelEntry& a : m_state->accels)
        if ((a.fVirt & mask) == (fVirt & mask) && a.key == key)
            return ExecuteCommand(a.nID);
    return FALSE;
}

// The first target to return TRUE ends the route, so a view can take a command before the frame or
// the application sees it.
BOOL CFrameWnd::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, pCmdUI))
        return TRUE;
    if (DispatchCmdMsg(nID, pCmdUI))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, pCmdUI);
}

void CFrameWnd::OnClose()
{
    // The document may refuse, for instance over unsaved changes, and the frame then stays open.
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;
    const auto alive = WndPrivate::AliveToken(*this);
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
        app->CloseAllDocuments(FALSE);
    else if (doc)
        doc->OnCloseDocument();
    // Closing the documents may already have destroyed this frame.
    if (!alive.expired())
        DestroyWindow();
}

BOOL CFrameWnd::DestroyWindow()
{
    if (!IsWindow())
        return FALSE;
    const auto alive = WndPrivate::AliveToken(*this);
    QObject::disconnect(m_state->idle);
    // Copied because views leave the list through ViewGone as they are destroyed.
    const std::vector<CView*> views = m_state->views;
    for (CView* view : views)
        view->DestroyWindow(); // each view deletes itself
    if (alive.expired())
        return TRUE;
    m_pViewActive = nullptr;
    CWinApp* app = AfxGetApp();
    // Remembered in a local because the members are gone once CWnd::DestroyWindow returns; only
    // locals are used after it.
    const bool bMain = app && app->m_pMainWnd == this;
    if (bMain)
        app->m_pMainWnd = nullptr;
    const BOOL bDone = CWnd::DestroyWindow(); // deletes this
    if (bMain)
        EndEventLoop();
    return bDone;
}

// The frame owns itself and must therefore be created with new.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // isHidden tells whether the bar itself was hidden, so a bar in a frame not yet shown still
    // counts as on.
    pCmdUI->SetCheck(bar->GetWidget()->isHidden() ? 0 : 1);
}

void CFrameWnd::OnBarCheck(UINT nID)
{
    if (CControlBar* bar = GetControlBar(nID))
        ShowControlBar(bar, bar->GetWidget()->isHidden(), FALSE);
}
