/*
 * Runs template-built dialogs on Qt. DoModal and Create both go through Build, which makes and
 * attaches the widget, and then RunInitDialog. Input on the widget becomes WM_COMMAND or WM_CLOSE
 * messages to the owning CDialog, and OnOK and OnCancel finish in EndDialog, which records the
 * result before it closes or hides the widget. A handler set for the whole process can take the
 * place of the modal loop, while ClickButton, PressKey and ClickWidget drive a dialog from code.
 * Virtual calls and events can destroy the dialog, so alive tokens and QPointers are taken
 * beforehand and checked afterwards.
 */
#include "dialog.h"

#include "dialog_private.h"
#include "wnd_private.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

using namespace nobrel::platform;

namespace nobrel::platform {
namespace {

DialogHandler g_dialogHandler;

// Enter, Escape and the close box become the commands IDOK and IDCANCEL,
// so the dialog's OnOK and OnCancel decide whether it closes.
class DialogWidget : public QDialog, public HostLink {
public:
    DialogWidget() : QDialog(nullptr) {}
    void accept() override { Route(IDOK); }
    void reject() override { Route(IDCANCEL); }

protected:
    // Only plain Enter and Escape are handled here. The keypad modifier is masked out because the
    // keypad's Enter carries it; with Shift, Ctrl or Alt held the key goes to QDialog.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!m_pOwner || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QDialog::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Escape:
            e->accept();
            Route(IDCANCEL);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            e->accept();
            PressDefault();
            return;
        default:
            QDialog::keyPressEvent(e);
        }
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (!m_pOwner) {
            QDialog::closeEvent(e);
            return;
        }
        // The WM_CLOSE handler may delete this widget, hence the QPointer. A dialog still visible
        // afterwards has refused to close, so the event is ignored; a hidden or deleted one lets
        // it through.
        QPointer<DialogWidget> self(this);
        m_pOwner->SendMessage(WM_CLOSE);
        if (self && self->isVisible())
            e->ignore();
        else
            e->accept();
    }

private:
    void Route(int nID)
    {
        if (m_pOwner)
            m_pOwner->SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(nID)));
    }
    // A focused push button takes Enter; else the default button; else IDOK.
    void PressDefault()
    {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (!focused) {
            const auto buttons = findChildren<QPushButton*>();
            for (QPushButton* b : buttons)
                if (b->isDefault())
                    focused = b;
        }
        // click() does nothing on a disabled button, so Enter on a disabled default button does
        // not fall back to IDOK.
        if (focused) {
            focused->click();
            return;
        }
        Route(IDOK);
    }
};

// Labels and group boxes are passed over because BuildControls gives them Qt::NoFocus. The text of
// an edit field is selected so that typing replaces it.
void FocusFirstControl(QWidget* dlg)
{
    const auto children = dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Children are in creation (template) order.
    for (QWidget* w : children)
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
            return;
        }
}

} // namespace

// Hands back the previous handler so that a caller can restore it. An empty handler brings back
// the normal modal loop.
DialogHandler SetDialogHandler(DialogHandler handler)
{
    auto previous = std::move(g_dialogHandler);
    g_dialogHandler = std::move(handler);
    return previous;
}

void ClickButton(CDialog& dialog, int nID)
{
    if (auto* button = qobject_cast<QAbstractButton*>(FindChildById(dialog.GetWidget(), nID))) {
        button->click(); // does nothing while disabled, as a real click
        return;
    }
    dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(nID)));
}

// A key the focus control ignores travels up its parents to the dialog, whose keyPressEvent then
// deals with Enter and Escape.
void PressKey(CDialog& dialog, int qtKey)
{
    QWidget* dlg = dialog.GetWidget();
    if (!dlg)
        return;
    QPointer<QWidget> target = dlg->focusWidget() ? dlg->focusWidget() : dlg;
    const auto key = static_cast<Qt::Key>(qtKey);
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(0x1B));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    // The press may have closed the dialog and deleted the target; the release is sent only if it
    // still exists.
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
}

void ClickWidget(QWidget* pWidget)
{
    if (!pWidget)
        return;
    QPointer<QWidget> target = pWidget;
    const QPointF local = QRectF(pWidget->rect()).center();
    const QPointF global = pWidget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &press);
    // The press alone can delete the widget, so the pointer is checked before the release.
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace nobrel::platform

void AfxPumpWaitingMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The window, filter and remove arguments have no effect. The message is zeroed so that a caller
// reading it after FALSE finds no stale values.
BOOL PeekMessage(MSG* lpMsg, HWND, UINT, UINT, UINT)
{
    AfxPumpWaitingMessages();
    if (lpMsg)
        *lpMsg = MSG{};
    return FALSE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate) {}

// The template id stays 0 until Create stores a real one, which it does before building.
CDialog::CDialog() : CDialog(0, nullptr) {}

CDialog::~CDialog() = default;

QDialog* CDialog::GetDialog() const { return qobject_cast<QDialog*>(GetWidget()); }

// Fails for an unknown template and also while this object already has a window, so one CDialog
// never owns two widgets.
BOOL CDialog::Build(CWnd* pOwner)
{
    const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
    if (!t || IsWindow())
        return FALSE;
    auto* dlg = new DialogWidget;
    // CustomizeWindowHint switches off Qt's default title bar buttons, so the close button appears
    // only with WS_SYSMENU.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    dlg->setWindowFlags(flags);
    const QFont font = TemplateFont(*t);
    dlg->setFont(font);
    const BaseUnits units = TemplateBaseUnits(font);
    // Kept on the widget so that MapDialogRect converts with the same units the controls were laid
    // out in.
    dlg->setProperty("nobrelBaseX", units.x);
    dlg->setProperty("nobrelBaseY", units.y);
    // With base units 6 x 13, a 200 x 100 template gives 300 x 162 pixels (162.5 cut down). The
    // minimum of 1 covers an empty template size.
    dlg->setFixedSize(std::max(1, t->cx * units.x / 4), std::max(1, t->cy * units.y / 8));
    dlg->setWindowTitle(ToQt(t->caption));
    BuildControls(dlg, *t, units);
    AttachCreated(dlg, t->nID);

    // A top-level window of its own (an owner disabled for a modeless dialog
    // must not disable the dialog), kept above its owner.
    QWidget* owner = pOwner ? pOwner->GetWidget() : nullptr;
    WndPrivate::Of(*this).m_ownerWidget = owner;
    if (owner && owner->windowHandle()) {
        // winId() forces the native window into being; before that, a widget not yet shown has no
        // windowHandle() to set the transient parent on.
        dlg->winId();
        if (QWindow* handle = dlg->windowHandle())
            handle->setTransientParent(owner->windowHandle());
    }
    CenterWindow();
    return TRUE;
}

void CDialog::RunInitDialog()
{
    // OnInitDialog may be overridden and may destroy the object or just its window. The token is
    // tested first because IsWindow() needs a living object. A FALSE return leaves the focus where
    // the override put it.
    const auto alive = WndPrivate::AliveToken(*this);
    const BOOL bFocusFirst = OnInitDialog();
    if (!alive.expired() && bFocusFirst && IsWindow())
        FocusFirstControl(GetWidget());
}

INT_PTR CDialog::DoModal()
{
    if (!Build(GetSafeOwner(m_pParentWnd)))
        return -1;
    m_bModeless = FALSE;
    m_bEnded = FALSE;
    // A dialog that goes away without EndDialog reports IDCANCEL.
    m_nResult = IDCANCEL;
    const auto alive = WndPrivate::AliveToken(*this);
    QPointer<QDialog> dlg = GetDialog();
    dlg->setWindowModality(Qt::ApplicationModal);
    RunInitDialog();
    if (alive.expired())
        return IDCANCEL;
    INT_PTR result = m_nResult;
    // If OnInitDialog has already called EndDialog, the dialog is never shown and that result is
    // returned.
    if (!m_bEnded && dlg) {
        if (g_dialogHandler) {
            dlg->show();
            dlg->activateWindow();
            // Calling a copy keeps the running callable alive when the handler itself calls
            // SetDialogHandler.
            const DialogHandler handler = g_dialogHandler;
            const INT_PTR answer = handler(*this);
            if (alive.expired())
                return answer;
            result = m_bEnded ? m_nResult : answer;
        } else {
            dlg->exec();
            if (alive.expired())
                return m_nResult;
            result = m_nResult;
        }
    }
    // Build refuses while a window exists, so it is removed here to let the same object run
    // DoModal again.
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : GetSafeOwner(nullptr);
    if (!Build(owner))
        return FALSE;
    // Set before OnInitDialog runs, so that an EndDialog called from there hides the widget
    // instead of calling done().
    m_bModeless = TRUE;
    m_bEnded = FALSE;
    const auto alive = WndPrivate::AliveToken(*this);
    RunInitDialog();
    if (alive.expired() || !IsWindow())
        return FALSE;
    // Without WS_VISIBLE the dialog is created hidden and Create still returns TRUE; showing it is
    // left to the caller.
    if (const DialogTemplate* t = FindDialogTemplate(nIDTemplate); t && (t->style & WS_VISIBLE) && !m_bEnded)
        GetDialog()->show();
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

// Result and flag are stored before the widget is touched, because done() ends exec() and DoModal
// then reads them. They are stored even without a widget. A modeless dialog is only hidden, so its
// window still has to be destroyed separately.
void CDialog::EndDialog(int nResult)
{
    m_nResult = nResult;
    m_bEnded = TRUE;
    if (QDialog* dlg = GetDialog()) {
        if (m_bModeless)
            dlg->hide();
        else
            dlg->done(nResult);
    }
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (!pWndCtrl)
        return;
    pWndCtrl->SetFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(pWndCtrl->GetWidget()))
        edit->selectAll();
}

// Each edge is converted on its own and cut to whole pixels: with base units 6 x 13, left 10
// becomes 15 and bottom 20 becomes 32. Without a window the rectangle is left unchanged.
void CDialog::MapDialogRect(LPRECT lpRect) const
{
    QWidget* dlg = GetWidget();
    if (!lpRect || !dlg)
        return;
    const int bx = dlg->property("nobrelBaseX").toInt();
    const int by = dlg->property("nobrelBaseY").toInt();
    *lpRect = RECT{lpRect->left * bx / 4, lpRect->top * by / 8, lpRect->right * bx / 4, lpRect->bottom * by / 8};
}

// Sent as a command rather than calling OnCancel directly, so the close box takes the same route
// through the message map as Escape and a Cancel button.
void CDialog::OnClose() { SendMessage(WM_COMMAND, IDCANCEL); }

// The command id is in the low word; the high word and the LPARAM are dropped.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), nullptr); }
