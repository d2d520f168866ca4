// The real message box that AfxWinMain installs: icon from the type, caption
// as title, text as given, OK only.
#include "framework_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// ShowQtMessageBox blocks until the box closes, so a timer queued beforehand inspects it and
// presses its button from inside the modal loop.
TEST(MessageBoxTest, QtBoxShowsIconCaptionTextAndOnlyOk)
{
    // MB_OK is zero, so the last case carries no icon bits and expects NoIcon.
    const std::pair<UINT, QMessageBox::Icon> cases[] = {{MB_ICONERROR, QMessageBox::Critical},
                                                        {MB_ICONEXCLAMATION, QMessageBox::Warning},
                                                        {MB_ICONINFORMATION, QMessageBox::Information},
                                                        {MB_OK, QMessageBox::NoIcon}};
    for (const auto& [type, icon] : cases) {
        // Reset for each case, so one box that appeared cannot hide another that did not.
        bool seen = false;
        // The icon is copied by an init-capture, because a structured binding cannot portably be
        // captured by a plain [&].
        QTimer::singleShot(0, [&, icon = icon] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            EXPECT_EQ(box->icon(), icon);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Port Unavailable"));
            EXPECT_EQ(box->text(), QStringLiteral("Unable to reserve communications port!"));
            EXPECT_EQ(box->buttons().size(), 1);
            // Clicking the single button ends the modal loop and yields IDOK.
            box->buttons().front()->click();
        });
        nobrel::platform::MessageBoxRequest request{"Unable to reserve communications port!", "Port Unavailable",
                                                    type | MB_OK};
        EXPECT_EQ(nobrel::platform::ShowQtMessageBox(request), IDOK);
        EXPECT_TRUE(seen) << type;
    }
}

} // namespace
} // namespace nobrel::test
