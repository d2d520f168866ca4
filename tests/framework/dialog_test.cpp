// Dialogs from templates: layout in dialog units, texts, tab order, buttons
// reaching the message map, the test hook, and modeless dialogs that refuse
// Enter, Escape and the close box.
#include "framework_env.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// Builds dialogs from templates, modal and modeless, and checks their geometry, focus order,
// commands and the ways they end. For modal ones a DialogAnswer callback plays the user inside
// DoModal, and its return value counts only if nothing has ended the dialog by then. ActionDialog
// counts the clicks that arrive through the message map, while StubbornDialog swallows OK and
// Cancel, so its tests close it with DestroyWindow and then flush the remaining events.
class ActionDialog : public CDialog {
public:
    ActionDialog() : CDialog(IDD_TEST) {}
    int m_nActions = 0;

protected:
    afx_msg void OnAction() { ++m_nActions; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ActionDialog, CDialog)
    ON_BN_CLICKED(IDC_ACTION, OnAction)
END_MESSAGE_MAP()

// A modeless dialog that only its owner's code can close.
class StubbornDialog : public CDialog {
public:
    StubbornDialog() : CDialog(IDD_TEST_MODELESS) {}
    // Bound to the template's progress bar by the data exchange that runs during Create; use it
    // after Create has succeeded.
    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_PROGRESS, m_progress); }
    // The base handlers would end the dialog; Enter and Escape arrive here and in OnCancel, so
    // both stay empty.
    void OnOK() override {}
    void OnCancel() override {}
};

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// Multiplying before dividing keeps the precision, and the rest is cut off: with bases 6 and 13,
// Scaled(10, 70, 50, 14) gives 15, 113, 75, 22.
QRect Scaled(int x, int y, int cx, int cy)
{
    // Dialog units of the template font, measured here independently.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    const QFontMetrics fm(font);
    // The average letter width, rounded to the nearest pixel: 52 letters of 338 pixels give 338 /
    // 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5.
    const int baseX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int baseY = fm.height();
    return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

TEST(DialogTest, ControlsSitAtTheirScaledPositionsWithTheirTexts)
{
    DialogAnswer answer([](CDialog& dlg) {
        QWidget* w = dlg.GetWidget();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Test Dialog"));
        EXPECT_EQ(w->size(), Scaled(0, 0, 200, 90).size());
        const struct {
            int nID;
            QRect rect;
            const char* text;
        } cases[] = {{IDOK, Scaled(10, 70, 50, 14), "OK"},
                     {IDCANCEL, Scaled(70, 70, 50, 14), "Cancel"},
                     {IDC_LABEL, Scaled(10, 12, 40, 8), "&Name:"},
                     {IDC_TEXT, Scaled(55, 10, 60, 14), ""},
                     {IDC_ACTION, Scaled(130, 70, 50, 14), "&Action"}};
        for (const auto& c : cases) {
            CWnd* control = dlg.GetDlgItem(c.nID);
            // ASSERT macros return without a value and cannot be used in a callback that returns
            // one, so a missing control is recorded and skipped by hand.
            if (!control) {
                ADD_FAILURE() << c.nID;
                continue;
            }
            EXPECT_EQ(control->GetWidget()->geometry(), c.rect) << c.nID;
            CString text;
            control->GetWindowText(text);
            EXPECT_EQ(text, c.text) << c.nID;
        }
        // A combo box's template height is its list's; its left, top and width count.
        const QRect combo = dlg.GetDlgItem(IDC_COMBO)->GetWidget()->geometry();
        EXPECT_EQ(combo.topLeft(), Scaled(55, 28, 60, 50).topLeft());
        EXPECT_EQ(combo.width(), Scaled(55, 28, 60, 50).width());
        EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK)->GetWidget())->isDefault());
        // The buddy is the control that the label's mnemonic, Alt+N, leads to: here the text
        // field.
        EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(IDC_LABEL)->GetWidget())->buddy(),
                  dlg.GetDlgItem(IDC_TEXT)->GetWidget());
        return IDCANCEL;
    });
    ActionDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogTest, TabOrderIsTemplateOrderAndTheFirstTabStopHasTheFocus)
{
    DialogAnswer answer([](CDialog& dlg) {
        QWidget* first = dlg.GetDlgItem(IDOK)->GetWidget();
        EXPECT_EQ(dlg.GetWidget()->focusWidget(), first);
        // Walk the focus chain, naming each stop by the control it belongs to.
        std::vector<int> order;
        QWidget* w = first;
        // The focus chain is a ring, so the walk needs a limit; 40 steps end it even if fewer than
        // six controls turn up.
        for (int i = 0; i < 40 && order.size() < 6; ++i, w = w->nextInFocusChain()) {
            QWidget* control = w;
            // A control may hold inner widgets that take the focus, such as a combo box's edit
            // field. Climbing to the dialog's direct child names the control they belong to; from
            // the dialog itself the climb ends at null, and that stop is skipped.
            while (control && control->parentWidget() != dlg.GetWidget())
                control = control->parentWidget();
            if (!control || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            const int id = control->property("nobrelCtrlId").toInt();
            // Neighbouring stops inside one control count once, so a combo box and its edit field
            // give a single entry.
            if (order.empty() || order.back() != id)
                order.push_back(id);
        }
        EXPECT_EQ(order, (std::vector<int>{IDOK, IDCANCEL, IDC_TEXT, IDC_COMBO, IDC_NUMBER, IDC_ACTION}));
        return IDCANCEL;
    });
    ActionDialog dlg;
    dlg.DoModal();
}

TEST(DialogTest, ButtonsReachTheMessageMapAndEndTheDialog)
{
    // 42 is neither IDOK nor IDCANCEL, so as a result it shows that the action button ran its
    // handler and left the dialog open.
    const struct {
        int press;
        INT_PTR result;
        int actions;
    } cases[] = {{IDC_ACTION, 42, 1}, {IDOK, IDOK, 0}, {IDCANCEL, IDCANCEL, 0}};
    for (const auto& c : cases) {
        DialogAnswer answer([&](CDialog& dlg) {
            nobrel::platform::ClickButton(dlg, c.press);
            return 42; // what DoModal gives when nothing ended the dialog
        });
        ActionDialog dlg;
        EXPECT_EQ(dlg.DoModal(), c.result) << c.press;
        EXPECT_EQ(dlg.m_nActions, c.actions) << c.press;
        // The window is gone once DoModal returns, but the object and its counter can still be
        // read.
        EXPECT_FALSE(dlg.IsWindow());
    }
}

TEST(DialogTest, EnterAndEscapeEndADialogWithTheBaseHandlers)
{
    for (const auto& [key, result] : {std::pair{Qt::Key_Return, IDOK}, std::pair{Qt::Key_Escape, IDCANCEL}}) {
        // A structured binding cannot be captured by name in C++17, so the key is copied into a
        // capture of its own.
        DialogAnswer answer([key = key](CDialog& dlg) {
            // With the focus in the edit field, the keys must find their way from a child control
            // to the dialog.
            dlg.GetDlgItem(IDC_TEXT)->SetFocus();
            nobrel::platform::PressKey(dlg, key);
            return 42;
        });
        ActionDialog dlg;
        EXPECT_EQ(dlg.DoModal(), result);
    }
}

TEST(DialogTest, RealMouseClickOnAButtonIsACommand)
{
    DialogAnswer answer([](CDialog& dlg) {
        // The action does not end the dialog, so the second click still finds a live OK button and
        // gives the result.
        nobrel::platform::ClickWidget(dlg.GetDlgItem(IDC_ACTION)->GetWidget());
        nobrel::platform::ClickWidget(dlg.GetDlgItem(IDOK)->GetWidget());
        return 42;
    });
    ActionDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nActions, 1);
}

TEST(DialogTest, RealModalLoopRunsUntilTheDialogEnds)
{
    // No DialogAnswer is installed here, so DoModal runs its own loop. The timer has to be queued
    // first, because DoModal does not return until the click has ended the dialog.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        for (QPushButton* button : dlg ? dlg->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                nobrel::platform::ClickWidget(button);
    });
    ActionDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(DialogTest, ModelessDialogWithInertOkAndCancelIgnoresEnterEscapeAndClose)
{
    StubbornDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST_MODELESS));
    ASSERT_TRUE(dlg.IsWindowVisible()); // the template is WS_VISIBLE
    EXPECT_FALSE(dlg.GetWidget()->windowFlags() & Qt::WindowCloseButtonHint);
    nobrel::platform::PressKey(dlg, Qt::Key_Return);
    nobrel::platform::PressKey(dlg, Qt::Key_Escape);
    dlg.GetWidget()->close();
    // Lets anything the close request has queued run first, so that a delayed closing would show
    // in the checks.
    FlushEvents();
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsEnded());

    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.IsWindow());
    FlushEvents();
}

TEST(DialogTest, ProgressControlBoundByDataExchangeStepsAndWraps)
{
    StubbornDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST_MODELESS));
    CProgressCtrl& bar = dlg.m_progress;
    ASSERT_EQ(bar.GetWidget(), dlg.GetDlgItem(IDC_PROGRESS)->GetWidget());
    // The lookup must return the bound member itself, not a second wrapper for the same widget.
    EXPECT_EQ(dlg.GetDlgItem(IDC_PROGRESS), &bar);
    // The low word is the minimum and the high word the maximum, so the range is 0 to 3.
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 3));
    bar.SetStep(1);
    bar.SetPos(0);
    // StepIt returns the position before the step, so three steps from 0 return 0, 1, 2 and leave
    // the bar at 3.
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.StepIt(), 1);
    EXPECT_EQ(bar.StepIt(), 2);
    EXPECT_EQ(bar.GetPos(), 3);
    EXPECT_EQ(qobject_cast<QProgressBar*>(bar.GetWidget())->value(), 3);
    EXPECT_EQ(bar.StepIt(), 3); // past the top it starts over
    EXPECT_EQ(bar.GetPos(), 1);
    // SetPos also returns the old position, 1, and holds 99 to the maximum of 3.
    EXPECT_EQ(bar.SetPos(99), 1);
    EXPECT_EQ(bar.GetPos(), 3);
    dlg.DestroyWindow();
    FlushEvents();
}

TEST(DialogTest, ModelessDialogLeavesItsDisabledOwnerDisabledAndItselfEnabled)
{
    CDialog owner(IDD_TEST);
    ASSERT_TRUE(owner.Create(IDD_TEST));
    owner.ShowWindow(SW_SHOW);
    StubbornDialog dlg;
    // The owner is set before Create, and disabled before it too, so the new dialog is tested
    // against taking over the disabled state.
    dlg.m_pParentWnd = &owner;
    // EnableWindow returns whether the window was disabled before the call: FALSE here, TRUE when
    // it is enabled again below.
    EXPECT_FALSE(owner.EnableWindow(FALSE));
    ASSERT_TRUE(dlg.Create(IDD_TEST_MODELESS));
    EXPECT_TRUE(dlg.IsWindowEnabled());
    EXPECT_FALSE(owner.IsWindowEnabled());
    EXPECT_TRUE(owner.EnableWindow(TRUE)); // it was disabled
    EXPECT_EQ(dlg.GetParent(), &owner);
    dlg.DestroyWindow();
    owner.DestroyWindow();
    FlushEvents();
}

TEST(DialogTest, MissingTemplateFailsCleanly)
{
    // No template has this ID. DoModal then gives -1, which cannot be taken for a button, and
    // Create reports failure.
    CDialog dlg(9999);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(9999));
}

} // namespace
} // namespace nobrel::test
