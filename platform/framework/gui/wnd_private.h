// Inside the widget layer: what a CWnd keeps about its widget, and helpers
// shared by the window classes. Not for the station's code.
#pragma once

#include "wnd.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

class QTimer;

namespace nobrel::platform {

// A widget made by the framework for a CWnd points back at it until the CWnd
// lets go (DestroyWindow, Detach, destruction), so Qt events never reach a
// CWnd that has gone.
class HostLink {
public:
    virtual ~HostLink() = default;
    CWnd* m_pOwner = nullptr;
};

inline CWnd* OwnerOf(QWidget* pWidget)
{
    auto* link = dynamic_cast<HostLink*>(pWidget);
    return link ? link->m_pOwner : nullptr;
}

class WndPrivate : public MessageSink {
public:
    explicit WndPrivate(CWnd* pOwner) : m_pOwner(pOwner) {}
    LRESULT OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return m_pOwner->WindowProc(message, wParam, lParam);
    }
    static WndPrivate& Of(const CWnd& wnd) { return *wnd.m_p; }
    // Expires when the CWnd is destroyed: lets a caller notice that a call
    // it made deleted the object (frames and views delete themselves).
    static std::weak_ptr<char> AliveToken(const CWnd& wnd) { return wnd.m_p->m_alive; }

    CWnd* m_pOwner;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_ownerWidget; // owner of a top-level window that has no Qt parent
    QMetaObject::Connection m_destroyed;
    std::map<UINT_PTR, QTimer*> m_timers;
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
    bool m_bTemporary = false;
    UINT m_curMessage = 0;
    WPARAM m_curWParam = 0;
    LPARAM m_curLParam = 0;
};

inline constexpr char kCtrlIdProperty[] = "nobrelCtrlId";

inline QString ToQt(LPCSTR psz) { return QString::fromUtf8(psz ? psz : ""); }
inline CString FromQt(const QString& s) { return CString(s.toUtf8().toStdString()); }

// Text of a control or caption of a window, as GetWindowText sees it.
QString WidgetText(QWidget* pWidget);
void SetWidgetText(QWidget* pWidget, const QString& text);

// The status bar's idle text: string AFX_IDS_IDLEMESSAGE, else "Ready".
CString IdlePromptText();

// Finds the child control with id nID (null when none).
QWidget* FindChildById(QWidget* pParent, int nID);

} // namespace nobrel::platform
