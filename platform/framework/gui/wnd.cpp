/*
 * Implements CWnd on top of one QWidget: handles, message dispatch, text, geometry, visibility,
 * focus and timers. Two maps tie widgets to wrappers: attached CWnds are listed in one without
 * being owned, while temporary wrappers are owned by the other and go when their widget is
 * destroyed. Sent messages, posted messages and timer ticks all pass through WindowProc, which
 * tries the message map, then the On... handlers, then DefWindowProc. An attached window ends
 * through DestroyWindow, the destructor or Qt deleting the widget, and each path must stop the
 * timers, unregister the handle and drop the map entry, because callbacks hold a raw pointer to
 * the CWnd.
 */
#include "wnd.h"

#include "clock.h"
#include "app.h"
#include "docview.h"
#include "wnd_private.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

using nobrel::platform::WndPrivate;

namespace nobrel::platform {
namespace {

// Widget → the CWnd attached to it; widget → temporary wrapper. GUI thread only.
std::unordered_map<QWidget*, CWnd*>& PermanentMap()
{
    static std::unordered_map<QWidget*, CWnd*> map;
    return map;
}

std::unordered_map<QWidget*, std::unique_ptr<CWnd>>& TemporaryMap()
{
    static std::unordered_map<QWidget*, std::unique_ptr<CWnd>> map;
    return map;
}

WindowTextObserver g_windowTextObserver;

// Converts a period in station-clock milliseconds to real ones: 1000 at clock rate 10 gives 100.
// The clamp keeps a zero or tiny result at 1 ms, and the upper bound is the largest int, so the
// cast cannot overflow.
int ScaledPeriod(UINT nElapse)
{
    const double ms = std::round(static_cast<double>(nElapse) / ClockRate());
    return static_cast<int>(std::clamp(ms, 1.0, 2147483647.0));
}

// Without a desktop there is no stacking to change (and the platform says so loudly).
bool Headless()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// May run inside the timer's own timeout, as when OnTimer calls KillTimer, so the object is
// released with deleteLater rather than deleted on the spot. Disconnecting drops the callback that
// captured the CWnd.
void StopTimer(QTimer* timer)
{
    timer->stop();
    timer->disconnect();
    timer->deleteLater();
}

} // namespace

WindowTextObserver SetWindowTextObserver(WindowTextObserver observer)
{
    auto previous = std::move(g_windowTextObserver);
    g_windowTextObserver = std::move(observer);
    return previous;
}

// Progress bars answer their messages whichever CWnd wraps them.
LRESULT ProgressMessage(QProgressBar* bar, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

} // namespace nobrel::platform

using namespace nobrel::platform;

CWnd::CWnd() : m_p(std::make_unique<WndPrivate>(this)) {}

// Timers go first, for temporary wrappers too, since their callbacks capture this. A temporary
// wrapper does not own its widget and leaves it alone. OnDestroy and PostNcDestroy do not run on
// this path, unlike in DestroyWindow.
CWnd::~CWnd()
{
    for (auto& [id, timer] : m_p->m_timers)
        StopTimer(timer);
    m_p->m_timers.clear();
    if (m_p->m_bTemporary)
        return;
    if (QWidget* w = Detach()) {
        w->hide();
        w->deleteLater();
    }
}

// Becomes null by itself once Qt deletes the widget, because the private part holds it in a
// QPointer.
QWidget* CWnd::GetWidget() const { return m_p->m_widget.data(); }

CWnd* CWnd::FromWidget(QWidget* pWidget)
{
    if (!pWidget)
        return nullptr;
    // An attached CWnd wins over a temporary wrapper made earlier for the same widget.
    if (auto it = PermanentMap().find(pWidget); it != PermanentMap().end())
        return it->second;
    auto& temps = TemporaryMap();
    if (auto it = temps.find(pWidget); it != temps.end())
        return it->second.get();
    // The wrapper gets no m_hWnd, so FromHandle cannot find it and PostMessage on it returns
    // FALSE, while SendMessage still works. The map owns it: callers must not delete it or keep it
    // beyond the widget's life.
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_p->m_widget = pWidget;
    wrapper->m_p->m_bTemporary = true;
    QObject::connect(pWidget, &QObject::destroyed, [pWidget] { TemporaryMap().erase(pWidget); });
    return temps.emplace(pWidget, std::move(wrapper)).first->second.get();
}

// Linear search over attached windows only.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    for (auto& [widget, wnd] : PermanentMap())
        if (wnd->m_hWnd == hWnd)
            return wnd;
    return nullptr;
}

void CWnd::AttachCreated(QWidget* pWidget, UINT nID)
{
    m_p->m_widget = pWidget;
    if (auto* link = dynamic_cast<HostLink*>(pWidget))
        link->m_pOwner = this;
    // An id of 0 does not overwrite one the widget already carries: a control with id 1001 keeps
    // it when wrapped through Attach, which passes 0. A widget without an id gets 0.
    if (nID != 0 || !pWidget->property(kCtrlIdProperty).isValid())
        pWidget->setProperty(kCtrlIdProperty, static_cast<int>(nID));
    PermanentMap()[pWidget] = this;
    // The connection is kept so that Detach can cut it; otherwise a widget outliving its CWnd
    // would call back into a destroyed object. By the time this runs the widget is being torn
    // down, so pWidget serves only as a map key. OnDestroy and PostNcDestroy are not called here.
    m_p->m_destroyed = QObject::connect(pWidget, &QObject::destroyed, [this, pWidget] {
        // Qt deleted the widget with its parent: let go of it.
        PermanentMap().erase(pWidget);
        for (auto& [id, timer] : m_p->m_timers)
            StopTimer(timer);
        m_p->m_timers.clear();
        if (m_hWnd)
            UnregisterMessageSink(m_hWnd);
        m_hWnd = nullptr;
    });
    m_hWnd = RegisterMessageSink(m_p.get());
}

// Refuses a null widget, a CWnd that already has a window, a temporary wrapper, and a widget that
// another CWnd is attached to, so each widget has at most one permanent wrapper.
BOOL CWnd::Attach(QWidget* pWidget)
{
    if (!pWidget || IsWindow() || m_p->m_bTemporary)
        return FALSE;
    if (auto it = PermanentMap().find(pWidget); it != PermanentMap().end())
        return FALSE;
    AttachCreated(pWidget, 0);
    return TRUE;
}

// Lets go of the widget without deleting it; the caller receives it, or null if there was none.
// Afterwards neither Qt events through HostLink nor posted messages nor timers lead back to this
// CWnd.
QWidget* CWnd::Detach()
{
    QWidget* w = m_p->m_widget.data();
    if (m_p->m_bTemporary) {
        m_p->m_widget = nullptr;
        return w;
    }
    QObject::disconnect(m_p->m_destroyed);
    for (auto& [id, timer] : m_p->m_timers)
        StopTimer(timer);
    m_p->m_timers.clear();
    if (m_hWnd)
        UnregisterMessageSink(m_hWnd);
    m_hWnd = nullptr;
    if (w) {
        PermanentMap().erase(w);
        if (auto* link = dynamic_cast<HostLink*>(w); link && link->m_pOwner == this)
            link->m_pOwner = nullptr;
    }
    m_p->m_widget = nullptr;
    return w;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { DestroyWindow(); }
void CWnd::OnDestroy() {}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::PostNcDestroy() {}

// A failed OnCreate goes through DestroyWindow and so may reach PostNcDestroy, where a derived
// class may delete itself. After FALSE the caller must not assume the object still exists.
BOOL CWnd::FinishCreate(CREATESTRUCT& cs)
{
    if (OnCreate(&cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!IsWindow())
        return FALSE;
    // OnDestroy runs while the widget is still attached, so handlers can read its controls.
    // PostNcDestroy comes last because an override may delete this object; no member may be
    // touched after it.
    OnDestroy();
    if (QWidget* w = Detach()) {
        w->hide();
        // Deferred deletion lets a call that started in one of the widget's own event handlers
        // return through it.
        w->deleteLater();
    }
    PostNcDestroy();
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Default() needs the message being handled; restore the outer one after,
    // unless handling it deleted this window.
    struct Scope {
        // This reference may dangle once the handler has deleted the window, so it is used only
        // after the alive token has been checked. If a WM_TIMER handler sends WM_SETTEXT, the
        // inner call puts WM_TIMER back, and a later Default() in the outer handler still refers
        // to the timer message.
        WndPrivate& p;
        std::weak_ptr<char> alive;
        UINT m;
        WPARAM w;
        LPARAM l;
        ~Scope()
        {
            if (!alive.expired())
                p.m_curMessage = m, p.m_curWParam = w, p.m_curLParam = l;
        }
    } scope{*m_p, m_p->m_alive, m_p->m_curMessage, m_p->m_curWParam, m_p->m_curLParam};
    m_p->m_curMessage = message, m_p->m_curWParam = wParam, m_p->m_curLParam = lParam;

    LRESULT result = 0;
    // A message-map entry that handles the message ends dispatch here, so the On... virtuals below
    // are not called for it.
    if (DispatchMessageEntry(message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    // Only notifies; the widget is removed by DestroyWindow, not by this message.
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SIZE:
        // Width is in the low word and height in the high word: 0x01E00280 unpacks to 640 by 480.
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
               HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = GetWidget();
    if (!w)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        SetWindowText(reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT:
        // wParam is the buffer size in bytes, including the terminator.
        return GetWindowText(reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength();
    default:
        break;
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        // A separate flag is needed because 0 can be a valid answer to a handled message.
        bool handled = false;
        const LRESULT r = ProgressMessage(bar, message, wParam, lParam, &handled);
        if (handled)
            return r;
    }
    return 0;
}

LRESULT CWnd::Default() { return DefWindowProc(m_p->m_curMessage, m_p->m_curWParam, m_p->m_curLParam); }

// The command id is the low word of wParam; the high word is dropped before routing through
// OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), nullptr); }

// Synchronous and independent of m_hWnd, whereas PostMessage needs a registered handle.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? ::PostMessageA(m_hWnd, message, wParam, lParam) : FALSE;
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    QWidget* w = GetWidget();
    *lpRect = w ? RECT{0, 0, w->width(), w->height()} : RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    QWidget* w = GetWidget();
    if (!w) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // Top-level windows are measured with their frame, children by their own area in screen
    // coordinates. The edges are built from left plus width because QRect::right() is one less:
    // left 10 and width 100 must give right 110, not 109.
    const QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL)
{
    if (QWidget* w = GetWidget())
        w->setGeometry(x, y, std::max(0, nWidth), std::max(0, nHeight));
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    QWidget* w = GetWidget();
    if (!w)
        return;
    QWidget* over = pAlternateOwner ? pAlternateOwner->GetWidget() : nullptr;
    // Without a usable alternate owner, a top-level window centres on its recorded owner and a
    // child on its parent. If that one is missing or hidden, the primary screen's available area
    // is used.
    if (!over)
        over = w->isWindow() ? m_p->m_ownerWidget.data() : w->parentWidget();
    QRect area;
    if (over && over->isVisible())
        area = over->isWindow() ? over->frameGeometry() : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isValid())
        return;
    QRect r = w->frameGeometry();
    r.moveCenter(area.center());
    // The centre is worked out in screen coordinates, but move() on a child expects its parent's.
    // A 200 by 100 window over a 1000 by 800 area at the origin lands at 400, 350.
    w->move(w->isWindow() ? r.topLeft() : w->parentWidget()->mapFromGlobal(r.topLeft()));
}

// Only schedules a repaint through the event loop; UpdateWindow paints at once.
void CWnd::Invalidate(BOOL)
{
    if (QWidget* w = GetWidget())
        w->update();
}

void CWnd::UpdateWindow()
{
    if (QWidget* w = GetWidget(); w && w->isVisible())
        w->repaint();
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    QWidget* w = GetWidget();
    if (!w)
        return FALSE;
    // Read before the switch, since the result reports the state before this call.
    const BOOL bWasVisible = w->isVisible();
    switch (nCmdShow) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_RESTORE:
        w->showNormal();
        break;
    default:
        w->show();
        if (w->isWindow() && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && !Headless()) {
            w->raise();
            w->activateWindow();
        }
        break;
    }
    return bWasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    QWidget* w = GetWidget();
    return w && w->isVisible();
}

void CWnd::SetWindowText(LPCSTR lpszString)
{
    // The observer runs first and gets the raw arguments, so it may see a null widget or null
    // text.
    if (nobrel::platform::g_windowTextObserver)
        nobrel::platform::g_windowTextObserver(GetWidget(), lpszString);
    SetWidgetText(GetWidget(), ToQt(lpszString));
}

void CWnd::GetWindowText(CString& rString) const { rString = FromQt(WidgetText(GetWidget())); }

// Copies at most nMaxCount - 1 UTF-8 bytes and always terminates the buffer when it accepts it:
// "Hello" into 4 bytes gives "Hel" and returns 3.
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    if (!lpszStringBuf || nMaxCount <= 0)
        return 0;
    const QByteArray text = WidgetText(GetWidget()).toUtf8();
    const int n = std::min(static_cast<int>(text.size()), nMaxCount - 1);
    std::memcpy(lpszStringBuf, text.constData(), static_cast<std::size_t>(n));
    lpszStringBuf[n] = '\0';
    return n;
}

// Counts UTF-8 bytes, not characters, so a buffer of this length plus one holds the whole text.
int CWnd::GetWindowTextLength() const { return static_cast<int>(WidgetText(GetWidget()).toUtf8().size()); }

// The result may be a temporary wrapper owned by the map, not by the caller.
CWnd* CWnd::GetDlgItem(int nID) const { return FromWidget(FindChildById(GetWidget(), nID)); }

int CWnd::GetDlgCtrlID() const
{
    QWidget* w = GetWidget();
    return w ? w->property(kCtrlIdProperty).toInt() : 0;
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString)
{
    if (CWnd* item = GetDlgItem(nID))
        item->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Cleared first so that a missing control yields an empty string and 0 rather than the
    // caller's old text.
    rString.Empty();
    if (CWnd* item = GetDlgItem(nID))
        item->GetWindowText(rString);
    return rString.GetLength();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    QWidget* w = GetWidget();
    if (!w)
        return FALSE;
    // Qt also reports a widget as disabled while its parent is, so this can be TRUE for a child
    // that was never disabled itself.
    const BOOL bWasDisabled = !w->isEnabled();
    w->setEnabled(bEnable != FALSE);
    return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    QWidget* w = GetWidget();
    return w && w->isEnabled();
}

CWnd* CWnd::GetParent() const
{
    QWidget* w = GetWidget();
    if (!w)
        return nullptr;
    // A top-level window without a Qt parent reports its recorded owner instead.
    QWidget* parent = w->parentWidget();
    return FromWidget(parent ? parent : m_p->m_ownerWidget.data());
}

CWnd* CWnd::GetTopLevelParent() const
{
    QWidget* w = GetWidget();
    return w ? FromWidget(w->window()) : nullptr;
}

// Starts at the parent, so a frame never finds itself. Looking straight into the permanent map
// avoids creating temporary wrappers for the widgets in between.
CFrameWnd* CWnd::GetParentFrame() const
{
    QWidget* w = GetWidget();
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        auto it = PermanentMap().find(p);
        if (it != PermanentMap().end() && it->second->IsFrameWnd())
            return dynamic_cast<CFrameWnd*>(it->second);
    }
    return nullptr;
}

CWnd* CWnd::GetSafeOwner(CWnd* pParent)
{
    if (pParent && pParent->IsWindow())
        return pParent->GetTopLevelParent();
    CWnd* main = AfxGetMainWnd();
    return main && main->IsWindow() ? main : nullptr;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*)
{
    if (!IsWindow())
        return 0;
    // Id 0 is turned into 1, so it shares a slot with an explicit timer 1, and whichever is set
    // later replaces the other.
    if (nIDEvent == 0)
        nIDEvent = 1;
    KillTimer(nIDEvent);
    // The timer has no Qt parent; m_timers tracks it until StopTimer releases it.
    auto* timer = new QTimer;
    timer->setInterval(ScaledPeriod(nElapse));
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, nIDEvent, nElapse] {
        // Must come before WindowProc: the handler may kill this timer or delete the window, so
        // nothing captured is used after the call.
        timer->setInterval(ScaledPeriod(nElapse)); // follows a test clock changed later
        WindowProc(WM_TIMER, nIDEvent, 0);
    });
    m_p->m_timers[nIDEvent] = timer;
    timer->start();
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    auto it = m_p->m_timers.find(nIDEvent);
    if (it == m_p->m_timers.end())
        return FALSE;
    StopTimer(it->second);
    m_p->m_timers.erase(it);
    return TRUE;
}

CWnd* CWnd::SetFocus()
{
    // Read before the focus moves, or it would report this window.
    CWnd* previous = GetFocus();
    if (QWidget* w = GetWidget())
        w->setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetFocus()
{
    // Offscreen or before activation there may be no focus widget: then the
    // focus child of the active, modal or any visible window counts.
    if (QWidget* f = QApplication::focusWidget())
        return FromWidget(f);
    for (QWidget* window : {QApplication::activeWindow(), QApplication::activeModalWidget()})
        if (window && window->focusWidget())
            return FromWidget(window->focusWidget());
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (window->isVisible() && window->focusWidget())
            return FromWidget(window->focusWidget());
    return nullptr;
}

BOOL CWnd::IsWindow() const { return !m_p->m_widget.isNull(); }

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // The local copy keeps the caption's text alive until the box returns; a null caption falls
    // back to the application name.
    const CString caption = lpszCaption ? CString(lpszCaption) : AfxGetAppName();
    return ::MessageBoxA(m_hWnd, lpszText, caption, nType);
}
