/*
 * Builds a frame's tool bar and status bar on Qt widgets and keeps them in step with the command
 * routing. Each Create needs a parent whose widget is a QMainWindow and ends in CreateBar, which
 * attaches the widget and registers the bar with its frame. LoadToolBar and SetIndicators then
 * fill the bar, so they fail before Create. A click travels from the QAction to the frame's
 * ExecuteCommand; state comes back through OnUpdateCmdUI, which asks the frame about the buttons
 * and the key lock provider about the lock panes.
 */
#include "docview.h"
#include "resources.h"
#include "wnd_private.h"

#include <QAction>
#include <QBitmap>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

using namespace nobrel::platform;

namespace nobrel::platform {
namespace {
KeyLockProvider g_keyLockProvider;
// Holds a label's pane index, so panes can be told from other labels inside the status bar.
constexpr char kPaneProperty[] = "nobrelPane";

QMainWindow* MainWindowOf(CWnd* pParentWnd)
{
    return pParentWnd ? qobject_cast<QMainWindow*>(pParentWnd->GetWidget()) : nullptr;
}

// The isValid test matters because a label without the property converts to 0 and would pass for
// pane 0.
QLabel* Pane(QWidget* bar, int nIndex)
{
    if (!bar)
        return nullptr;
    const auto labels = bar->findChildren<QLabel*>();
    for (QLabel* label : labels)
        if (label->property(kPaneProperty).isValid() && label->property(kPaneProperty).toInt() == nIndex)
            return label;
    return nullptr;
}
} // namespace

// Hands back the provider that was set, so a caller can restore it later.
KeyLockProvider SetKeyLockProvider(KeyLockProvider provider)
{
    auto previous = std::move(g_keyLockProvider);
    g_keyLockProvider = std::move(provider);
    return previous;
}

} // namespace nobrel::platform

// ---- CControlBar ----

CControlBar::~CControlBar()
{
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

BOOL CControlBar::CreateBar(QWidget* pWidget, CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    AttachCreated(pWidget, nID);
    // Only the low 16 bits and the gripper flag are kept; WS_VISIBLE is therefore read from
    // dwStyle below, not from m_dwStyle.
    m_dwStyle = dwStyle & (0xFFFF | CBRS_GRIPPER);
    m_pDockSite = dynamic_cast<CFrameWnd*>(pParentWnd);
    if (m_pDockSite)
        m_pDockSite->AddControlBar(this);
    pWidget->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    // The new style is stored before the hook runs, because CToolBar's override ignores its
    // arguments and reads m_dwStyle through ApplyTips.
    const DWORD old = m_dwStyle;
    m_dwStyle = dwStyle;
    OnBarStyleChange(old, dwStyle);
}

void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    auto* toolbar = qobject_cast<QToolBar*>(GetWidget());
    if (!toolbar)
        return;
    Qt::ToolBarAreas areas;
    if (m_dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (m_dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (m_dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (m_dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    // With no side allowed the top area is named, but the bar is then neither movable nor
    // floatable.
    toolbar->setAllowedAreas(areas ? areas : Qt::TopToolBarArea);
    toolbar->setMovable(m_dwDockStyle != 0);
    toolbar->setFloatable(m_dwDockStyle != 0);
}

// ---- CToolBar ----

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    QMainWindow* main = MainWindowOf(pParentWnd);
    if (!main || IsWindow())
        return FALSE;
    auto* toolbar = new QToolBar(main);
    // QMainWindow's saveState and restoreState recognise tool bars by object name, so it is built
    // from the id.
    toolbar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Bottom is chosen only when top is not also given; a style with both, or neither, goes to the
    // top.
    main->addToolBar((dwStyle & CBRS_ALIGN_BOTTOM) && !(dwStyle & CBRS_ALIGN_TOP) ? Qt::BottomToolBarArea
                                                                                  : Qt::TopToolBarArea,
                     toolbar);
    return CreateBar(toolbar, pParentWnd, dwStyle, nID);
}

namespace {

// The strip drawn at twice the size, "<name>@2x.png" beside "<name>.<ext>",
// for screens at double scale; none when it is absent.
QPixmap DoubleStrip(const char* pszPath)
{
    QPixmap strip;
    if (!pszPath)
        return strip;
    QString path = ToQt(pszPath);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > path.lastIndexOf(QLatin1Char('/')))
        path.truncate(dot);
    strip.load(path + QStringLiteral("@2x.png"));
    return strip;
}

} // namespace

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    auto* toolbar = qobject_cast<QToolBar*>(GetWidget());
    const ToolbarTemplate* tmpl = FindToolbarTemplate(nIDResource);
    // Checked before anything is cleared, so a failed load leaves the present buttons as they
    // were.
    if (!toolbar || !tmpl || !tmpl->buttons || tmpl->nButtons < 0)
        return FALSE;
    QPixmap strip;
    if (tmpl->bitmapPath && strip.load(ToQt(tmpl->bitmapPath)) && !strip.hasAlphaChannel())
        strip.setMask(strip.createMaskFromColor(QColor(192, 192, 192))); // the classic button face
    const QPixmap strip2x = DoubleStrip(tmpl->bitmapPath);
    toolbar->clear();
    m_buttons.clear();
    if (tmpl->cx > 0 && tmpl->cy > 0)
        toolbar->setIconSize(QSize(tmpl->cx, tmpl->cy));
    int picture = 0;
    for (int i = 0; i < tmpl->nButtons; ++i) {
        const UINT nID = tmpl->buttons[i];
        if (nID == ID_SEPARATOR) {
            toolbar->addSeparator();
            // Separators take an entry too, so indexes into m_buttons match the template's; the
            // null action makes the loops over the buttons skip them.
            m_buttons.emplace_back(0, nullptr);
            continue;
        }
        auto* action = new QAction(toolbar);
        action->setData(nID);
        // Separators use up no picture. With 16-pixel cells and the buttons A, separator, B, the
        // cell of B starts at x = 16, and at 32 in the double strip.
        const QRect cell(picture * tmpl->cx, 0, tmpl->cx, tmpl->cy);
        if (!strip.isNull() && strip.rect().contains(cell)) {
            QIcon icon(strip.copy(cell));
            const QRect cell2x(cell.x() * 2, 0, cell.width() * 2, cell.height() * 2);
            if (!strip2x.isNull() && strip2x.rect().contains(cell2x)) {
                QPixmap larger = strip2x.copy(cell2x);
                // Makes the double-size picture count as the same logical size as the normal one,
                // so Qt takes it for screens at double scale.
                larger.setDevicePixelRatio(2.0);
                icon.addPixmap(larger);
            }
            action->setIcon(icon);
        } else
            action->setText(ToQt(AfxLoadStringLine(nID, 1)));
        // Counted even when the button fell back to text, so that later buttons keep their own
        // cells.
        ++picture;
        // The window is fixed when the bar is loaded, but its frame is looked up at each click.
        // The QPointer turns null if the window is destroyed first.
        QObject::connect(action, &QAction::triggered, action, [main = QPointer<QWidget>(toolbar->window()), nID] {
            if (auto* frame = dynamic_cast<CFrameWnd*>(OwnerOf(main)))
                frame->ExecuteCommand(nID);
        });
        toolbar->addAction(action);
        m_buttons.emplace_back(nID, action);
    }
    ApplyTips();
    return TRUE;
}

void CToolBar::ApplyTips()
{
    for (auto& [nID, action] : m_buttons) {
        if (!action)
            continue;
        action->setToolTip((m_dwStyle & CBRS_TOOLTIPS) ? ToQt(AfxLoadStringLine(nID, 1)) : QString());
        action->setStatusTip((m_dwStyle & CBRS_FLYBY) ? ToQt(AfxLoadStringLine(nID, 0)) : QString());
    }
}

void CToolBar::OnBarStyleChange(DWORD, DWORD)
{
    ApplyTips();
}

int CToolBar::GetCount() const
{
    return static_cast<int>(m_buttons.size());
}

// Gives 0 for a separator as well as for an index out of range.
UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<std::size_t>(nIndex)].first : 0;
}

QAction* CToolBar::GetButtonAction(UINT nID) const
{
    for (const auto& [id, action] : m_buttons)
        if (id == nID && action)
            return action;
    return nullptr;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return;
    for (const auto& [nID, action] : m_buttons) {
        if (!action)
            continue;
        CCmdUI ui(nID);
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
        // Only what a handler or DoUpdate actually set is applied; otherwise the button keeps its
        // state.
        if (ui.m_bEnableChanged)
            action->setEnabled(ui.m_bEnabled != FALSE);
        if (ui.m_bCheckChanged) {
            // QAction ignores setChecked until it is checkable. Any check value other than 1, such
            // as 2, shows as unchecked.
            action->setCheckable(true);
            action->setChecked(ui.m_nCheck == 1);
        }
    }
}

// ---- CStatusBar ----

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    QMainWindow* main = MainWindowOf(pParentWnd);
    if (!main || IsWindow())
        return FALSE;
    auto* bar = new QStatusBar(main);
    bar->setSizeGripEnabled(false);
    main->setStatusBar(bar);
    return CreateBar(bar, pParentWnd, dwStyle, nID);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    if (!bar || nIDCount < 0 || (nIDCount > 0 && !lpIDArray))
        return FALSE;
    // Must come before m_ids is replaced, since the loop has to cover the old panes.
    for (int i = 0; i < GetCount(); ++i)
        delete Pane(bar, i);
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    for (int i = 0; i < nIDCount; ++i) {
        auto* label = new QLabel(bar);
        label->setProperty(kPaneProperty, i);
        label->setTextFormat(Qt::PlainText);
        if (m_ids[static_cast<std::size_t>(i)] == ID_SEPARATOR) {
            // A long message is cut at the pane's edge; it never widens the window.
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
            label->setText(ToQt(IdlePromptText()));
            // The stretch of 1 gives this pane the width that the permanent panes at the right
            // leave over.
            bar->addWidget(label, 1);
            continue;
        }
        // Sized for its text so the bar does not jump when a lock key changes.
        const QString text = ToQt(AfxLoadString(m_ids[static_cast<std::size_t>(i)]));
        // The text is only measured here; the label stays blank until OnUpdateCmdUI or SetPaneText
        // fills it. An id without text gets the width of "SCRL".
        label->setMinimumWidth(
            QFontMetrics(label->font()).horizontalAdvance(text.isEmpty() ? QStringLiteral("SCRL") : text) + 8);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
    }
    return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_ids[static_cast<std::size_t>(nIndex)] : 0;
}

// The first match wins when an id occurs twice; -1 when it is absent.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_ids[static_cast<std::size_t>(i)] == nIDFind)
            return i;
    return -1;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL)
{
    QLabel* pane = Pane(GetWidget(), nIndex);
    if (!pane)
        return FALSE;
    const QString text = ToQt(lpszNewText);
    // Lock panes come through here on every update, so text that has not changed is left alone.
    if (pane->text() != text)
        pane->setText(text);
    return TRUE;
}

// An index without a pane gives an empty string, just as a blank pane does.
CString CStatusBar::GetPaneText(int nIndex) const
{
    QLabel* pane = Pane(GetWidget(), nIndex);
    return pane ? FromQt(pane->text()) : CString();
}

BOOL CStatusBar::SetTipText(int nIndex, LPCSTR lpszTipText)
{
    QLabel* pane = Pane(GetWidget(), nIndex);
    if (!pane)
        return FALSE;
    const QString tip = ToQt(lpszTipText);
    if (pane->toolTip() != tip)
        pane->setToolTip(tip);
    return TRUE;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    for (int i = 0; i < GetCount(); ++i) {
        const UINT nID = m_ids[static_cast<std::size_t>(i)];
        // The program's own panes are its to fill.
        if (nID < ID_INDICATOR_EXT || nID > ID_INDICATOR_REC)
            continue;
        // Without a provider every lock pane is blank.
        const BOOL bOn = g_keyLockProvider ? g_keyLockProvider(nID) : FALSE;
        // The temporary CString lives until the end of the whole statement, so its pointer stays
        // valid during the call.
        SetPaneText(i, bOn ? static_cast<LPCSTR>(AfxLoadString(nID)) : "");
    }
}
