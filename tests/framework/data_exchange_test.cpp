// Data exchange: integers accepted and refused with the message and the focus
// back on the field, range checks, combo box selection and typed text.
#include "framework_env.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// Runs a dialog with a scripted user and checks what data exchange moves between its controls and
// its members. The same DoDataExchange fills the controls when the dialog opens and reads them
// back on OK. Scripts are installed before DoModal and run inside it, where they type, press
// buttons and look at the controls while these still exist. A refused value keeps the dialog open,
// so the script's own return value becomes the result and tells refusal from acceptance.
class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(IDD_TEST) {}
    CString m_strText;
    CString m_strPort;
    int m_nNumber = 0;
    bool m_bRange = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_TEXT, m_strText);
        DDX_Text(pDX, IDC_NUMBER, m_nNumber);
        // The check takes no control ID, so it has to follow directly after its field's DDX_Text:
        // the field that gets the focus back is the one exchanged last. After DDX_CBString it
        // would point at the combo box.
        if (m_bRange)
            DDV_MinMaxInt(pDX, m_nNumber, 0, 254);
        DDX_CBString(pDX, IDC_COMBO, m_strPort);
    }
};

// The two flags are taken inside the script right after OK is pressed; once DoModal has returned
// there is no open dialog left to ask.
struct Outcome {
    INT_PTR result = 0;
    std::vector<nobrel::platform::MessageBoxRequest> boxes;
    bool focusOnNumber = false;
    bool stillOpen = false;
};

// Types into the number field and presses OK.
Outcome TypeNumberAndOk(ExchangeDialog& dlg, const char* typed)
{
    Outcome outcome;
    // Collects message boxes while it lives, so the list is copied into the outcome before this
    // function ends.
    MessageBoxRecorder recorder;
    DialogAnswer answer([&](CDialog& d) {
        d.GetDlgItem(IDC_NUMBER)->SetWindowText(typed);
        // Moves the focus away from the number first, so finding it there afterwards proves that
        // the refusal brought it back.
        d.GetDlgItem(IDOK)->SetFocus();
        nobrel::platform::ClickButton(d, IDOK);
        outcome.stillOpen = !dlg.IsEnded() && d.IsWindowVisible();
        outcome.focusOnNumber = d.GetWidget()->focusWidget() == d.GetDlgItem(IDC_NUMBER)->GetWidget() &&
                                CWnd::GetFocus() == d.GetDlgItem(IDC_NUMBER);
        // Counts only when OK was refused; after an accepted OK the dialog has already ended and
        // DoModal gives IDOK.
        return IDCANCEL;
    });
    outcome.result = dlg.DoModal();
    outcome.boxes = recorder.boxes;
    return outcome;
}

TEST(DataExchangeTest, IntegerFieldAcceptsSigned32BitDecimalsAndRefusesTheRest)
{
    // Blanks around the number and a plus sign are accepted; blanks inside it, hex and trailing
    // letters are not. Both ends of the 32-bit range pass and one step beyond either is refused.
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    const struct {
        const char* typed;
        bool accepted;
        int value;
    } cases[] = {{" -5", true, -5},
                 {"+7", true, 7},
                 {"0", true, 0},
                 {" 12\t", true, 12},
                 {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647 - 1},
                 {"2147483648", false, 0},
                 {"-2147483649", false, 0},
                 {"99999999999999999999", false, 0},
                 {"", false, 0},
                 {"   ", false, 0},
                 {"-", false, 0},
                 {"12a", false, 0},
                 {"1 2", false, 0},
                 {"0x10", false, 0}};
    for (const auto& c : cases) {
        ExchangeDialog dlg;
        // No case types 31, so finding it after a refusal shows that the member was not
        // overwritten, not even with 0.
        dlg.m_nNumber = 31;
        const Outcome outcome = TypeNumberAndOk(dlg, c.typed);
        if (c.accepted) {
            EXPECT_EQ(outcome.result, IDOK) << c.typed;
            EXPECT_EQ(dlg.m_nNumber, c.value) << c.typed;
            EXPECT_TRUE(outcome.boxes.empty()) << c.typed;
            continue;
        }
        EXPECT_EQ(outcome.result, IDCANCEL) << c.typed;
        EXPECT_TRUE(outcome.stillOpen) << c.typed;
        EXPECT_TRUE(outcome.focusOnNumber) << c.typed;
        EXPECT_EQ(dlg.m_nNumber, 31) << c.typed;
        // Exactly one box, which also guards the boxes[0] reads below.
        ASSERT_EQ(outcome.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(outcome.boxes[0].text, "Please enter an integer.");
        EXPECT_EQ(outcome.boxes[0].caption, "TestApp");
        // The type also carries button bits, so the icon is masked out before comparing.
        EXPECT_EQ(outcome.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
}

TEST(DataExchangeTest, RangeCheckRefusesValuesOutsideWithTheRangeInTheMessage)
{
    // Both limits belong to the range: 0 and 254 pass, while 255 and -1 are the nearest values
    // outside.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"0", true}, {"254", true}, {"255", false}, {"-1", false}};
    for (const auto& c : cases) {
        ExchangeDialog dlg;
        dlg.m_bRange = true;
        const Outcome outcome = TypeNumberAndOk(dlg, c.typed);
        EXPECT_EQ(outcome.result, c.accepted ? IDOK : IDCANCEL) << c.typed;
        if (c.accepted)
            continue;
        EXPECT_TRUE(outcome.focusOnNumber) << c.typed;
        // One box means that a number outside the range brings the range message alone, without
        // the one for text that is no integer.
        ASSERT_EQ(outcome.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(outcome.boxes[0].text, "Please enter an integer between 0 and 254.");
    }
}

TEST(DataExchangeTest, FieldsShowTheValuesWhenTheDialogOpensAndCancelKeepsThem)
{
    ExchangeDialog dlg;
    dlg.m_strText = "<Unknown>";
    dlg.m_nNumber = -5;
    DialogAnswer answer([](CDialog& d) {
        CString text, number;
        d.GetDlgItem(IDC_TEXT)->GetWindowText(text);
        d.GetDlgItem(IDC_NUMBER)->GetWindowText(number);
        EXPECT_EQ(text, "<Unknown>");
        EXPECT_EQ(number, "-5");
        d.GetDlgItem(IDC_TEXT)->SetWindowText("changed");
        // Cancel ends the dialog without reading the controls back, so "changed" never reaches the
        // member.
        nobrel::platform::ClickButton(d, IDCANCEL);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strText, "<Unknown>");
}

TEST(DataExchangeTest, ComboSelectsTheFirstEntryBeginningWithTheTextElseShowsTheText)
{
    // Matching is by prefix and ignores case: "com3" selects COM3, "COM" takes the first match,
    // COM1, and an empty text is a prefix of anything, so it selects index 0. A value without a
    // match is shown as it stands, with no selection.
    const struct {
        const char* value;
        int selected; // in the sorted list COM1, COM2, COM3
        const char* shown;
    } cases[] = {{"COM2", 1, "COM2"},
                 {"com3", 2, "COM3"},
                 {"COM", 0, "COM1"},
                 {"COM5", -1, "COM5"},
                 {"/dev/ttyUSB0", -1, "/dev/ttyUSB0"},
                 {"", 0, "COM1"}};
    for (const auto& c : cases) {
        ExchangeDialog dlg;
        dlg.m_strPort = c.value;
        DialogAnswer answer([&](CDialog& d) {
            auto* combo = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_COMBO)->GetWidget());
            EXPECT_EQ(combo->currentIndex(), c.selected) << c.value;
            EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.shown)) << c.value;
            nobrel::platform::ClickButton(d, IDOK);
            return 0;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // OK gives back the text shown, not the value put in: "com3" returns as "COM3", and an
        // empty value as "COM1".
        EXPECT_EQ(dlg.m_strPort, c.shown) << c.value;
    }
}

TEST(DataExchangeTest, ComboGivesBackWhatWasTypedIntoItsEditField)
{
    ExchangeDialog dlg;
    dlg.m_strPort = "COM1";
    DialogAnswer answer([](CDialog& d) {
        // Text typed after opening is not matched against the list: "com1" comes back in lower
        // case although COM1 is an entry.
        d.GetDlgItem(IDC_COMBO)->SetWindowText("com1");
        nobrel::platform::ClickButton(d, IDOK);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strPort, "com1");
}

TEST(DataExchangeTest, ComboBoxSearchesByPrefixFromAStartIndex)
{
    ExchangeDialog dlg;
    DialogAnswer answer([](CDialog& d) {
        CComboBox box;
        EXPECT_TRUE(box.Attach(d.GetDlgItem(IDC_COMBO)->GetWidget()));
        EXPECT_EQ(box.GetCount(), 3);
        // The search starts after the given index: -1 begins at entry 0, 0 begins at entry 1 and
        // so finds COM2, and 2 runs past the end to entry 0.
        EXPECT_EQ(box.FindString(-1, "com"), 0);
        EXPECT_EQ(box.FindString(0, "com"), 1);
        EXPECT_EQ(box.FindString(2, "com"), 0); // wraps
        EXPECT_EQ(box.FindString(-1, "x"), CB_ERR);
        // Sorting is by text, not by number, so COM10 lands between COM1 and COM2.
        EXPECT_EQ(box.AddString("COM10"), 1); // sorted in
        CString text;
        box.GetLBText(1, text);
        EXPECT_EQ(text, "COM10");
        EXPECT_EQ(box.GetLBText(99, text), CB_ERR);
        // The widget belongs to the dialog, so the temporary wrapper lets go of it before it is
        // destroyed.
        box.Detach();
        return IDCANCEL;
    });
    dlg.DoModal();
}

} // namespace
} // namespace nobrel::test
