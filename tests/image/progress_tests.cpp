// The image progress dialog: percent texts, owner disabled while it exists.
#include "image_progress_dlg.h"

#include "wnd.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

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
    const std::map<int, const char*> expected = {{1, "0%"},     {14, "0%"},    {15, "1%"},    {726, "50%"},
                                                 {1438, "99%"}, {1451, "99%"}, {1452, "100%"}};
    for (int n = 1; n <= 1452; ++n) {
        EXPECT_EQ(dlg.Advance(), n - 1);
        if (expected.count(n)) {
            EXPECT_EQ(PercentText(dlg), expected.at(n)) << n;
        }
    }
}

TEST(ImageProgress, OwnerIsDisabledWhileItExistsUnlessItWasAlready)
{
    Owner owner;
    {
        CImageProgressDlg dlg(0);
        ASSERT_TRUE(dlg.CreateModeless(&owner));
        EXPECT_FALSE(owner.IsWindowEnabled());
    }
    EXPECT_TRUE(owner.IsWindowEnabled());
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
