// The image progress dialog: percent texts, owner disabled while it exists.
#include "image_progress_dlg.h"

#include "wnd.h"

#include <QWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the progress dialog on its own, without a transfer, by calling Advance once for each
// stored block and reading the control back. Owner supplies a real window for the dialog to
// disable, and destroys it at the end of its scope. Each test declares the owner before the
// dialog, so the dialog goes first and can still hand the owner back.
class Owner : public CWnd {
public:
    Owner() { Attach(new QWidget); }
    ~Owner() override { DestroyWindow(); }
};

CString PercentText(CImageProgressDlg& dlg)
{
    CString s;
    dlg.GetDlgItem(IDC_PERCENT)->GetWindowText(s);
    return s;
}

} // namespace

TEST(ImageProgress, PercentAfterStoredBlocks)
{
    Owner owner;
    CImageProgressDlg dlg(0);
    ASSERT_TRUE(dlg.CreateModeless(&owner));
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(title, "Image Progress");
    EXPECT_EQ(PercentText(dlg), " 0 %");
    // The percentage is rounded down: 14 * 100 / 1452 is 0.96 and shows 0%, 15 gives 1.03 and
    // shows 1%. 100% therefore appears only with the last block.
    const std::map<int, const char*> expected = {{1, "0%"},     {14, "0%"},    {15, "1%"},    {726, "50%"},
                                                 {1438, "99%"}, {1451, "99%"}, {1452, "100%"}};
    for (int n = 1; n <= 1452; ++n) {
        // Advance returns the count from before the step, so the first call gives 0.
        EXPECT_EQ(dlg.Advance(), n - 1);
        if (expected.count(n)) {
            EXPECT_EQ(PercentText(dlg), expected.at(n)) << n;
        }
    }
}

// The text is set when the percentage changes and only then: the first block
// replaces the template's " 0 %", the next thirteen keep "0%", the fifteenth
// gives "1%".
TEST(ImageProgress, StepsThatKeepThePercentageLeaveTheTextAlone)
{
    Owner owner;
    CImageProgressDlg dlg(0);
    ASSERT_TRUE(dlg.CreateModeless(&owner));
    QWidget* pPercent = dlg.GetDlgItem(IDC_PERCENT)->GetWidget();
    std::vector<std::string> sets;
    const auto previous = nobrel::platform::SetWindowTextObserver([&](QWidget* pWidget, LPCSTR text) {
        // The observer hears of other windows too; only the percent control's texts are collected.
        if (pWidget == pPercent)
            sets.emplace_back(text);
    });
    for (int n = 1; n <= 14; ++n)
        dlg.Advance();
    EXPECT_EQ(sets, std::vector<std::string>{"0%"});
    dlg.Advance();
    // Put back before the test ends, because the lambda refers to local variables.
    nobrel::platform::SetWindowTextObserver(previous);
    EXPECT_EQ(sets, (std::vector<std::string>{"0%", "1%"}));
}

TEST(ImageProgress, OwnerIsDisabledWhileItExistsUnlessItWasAlready)
{
    Owner owner;
    {
        // The inner scope destroys the dialog, which is what must enable the owner again.
        CImageProgressDlg dlg(0);
        ASSERT_TRUE(dlg.CreateModeless(&owner));
        EXPECT_FALSE(owner.IsWindowEnabled());
    }
    EXPECT_TRUE(owner.IsWindowEnabled());
    // An owner disabled beforehand must stay so: the dialog may undo only its own change.
    owner.EnableWindow(FALSE);
    {
        CImageProgressDlg dlg(0);
        ASSERT_TRUE(dlg.CreateModeless(&owner));
    }
    EXPECT_FALSE(owner.IsWindowEnabled());
}

TEST(ImageProgress, EnterAndEscapeDoNotCloseIt)
{
    Owner owner;
    CImageProgressDlg dlg(0);
    ASSERT_TRUE(dlg.CreateModeless(&owner));
    nobrel::platform::PressKey(dlg, Qt::Key_Return);
    nobrel::platform::PressKey(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_TRUE(dlg.IsWindowVisible());
}
