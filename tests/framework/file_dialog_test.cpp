// The file dialog's hook: what the caller set up reaches the handler, and a
// chosen name comes back absolute with the default extension as a real
// dialog would give it; the current folder never changes.
#include "framework_env.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// Runs one save dialog per case, with a handler in place of the user. The handler checks what the
// constructor and title passed in, then sets a choice for DoModal to complete.
TEST(FileDialogTest, HandlerSeesTheSetUpAndItsChoiceComesBackAsAFullPath)
{
    const QString cwd = QDir::currentPath();
    // "log" has no extension and gains the default one, while "log.txt" keeps its own.
    // "sub/pass.tlm" shows that the file name leaves the folder out, and "/tmp/abs" that an
    // absolute choice is completed too.
    const struct {
        const char* chosen;
        const char* expectedName;
        const char* expectedExt;
    } cases[] = {{"log", "log.tlm", "tlm"},
                 {"log.txt", "log.txt", "txt"},
                 {"sub/pass.tlm", "pass.tlm", "tlm"},
                 {"/tmp/abs", "abs.tlm", "tlm"}};
    for (const auto& c : cases) {
        // Lives for one pass of the loop; its destructor puts the previous handler back, so the
        // captured case never outlives its use.
        FileDialogAnswer answer([&](CFileDialog& dlg) {
            EXPECT_FALSE(dlg.IsOpenDialog());
            EXPECT_EQ(dlg.GetTitle(), "New Telemetery File");
            EXPECT_EQ(dlg.GetDefExt(), "tlm");
            EXPECT_EQ(dlg.GetInitialFileName(), "Default.tlm");
            EXPECT_EQ(dlg.m_ofn.Flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
            dlg.SetResultPath(c.chosen);
            return IDOK;
        });
        CFileDialog dlg(FALSE, "tlm", "Default.tlm", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
        dlg.m_ofn.lpstrTitle = "New Telemetery File";
        ASSERT_EQ(dlg.DoModal(), IDOK);
        const QString path = QString::fromStdString(dlg.GetPathName().str());
        EXPECT_TRUE(QDir::isAbsolutePath(path)) << c.chosen;
        EXPECT_TRUE(path.endsWith(QLatin1String(c.expectedName))) << c.chosen;
        EXPECT_EQ(dlg.GetFileName(), c.expectedName);
        EXPECT_EQ(dlg.GetFileExt(), c.expectedExt);
        // Only a relative choice has a full path that depends on the current folder: "log" must
        // become that folder plus "/log.tlm".
        if (c.chosen[0] != '/') {
            const QString chosen = QString::fromUtf8(c.chosen);
            EXPECT_EQ(path, QDir(cwd).absoluteFilePath(chosen) + (chosen.contains('.') ? "" : ".tlm"));
        }
    }
    EXPECT_EQ(QDir::currentPath(), cwd);
}

// No handler is set here, so DoModal shows a real QFileDialog and blocks until something closes
// it.
TEST(FileDialogTest, RealDialogIsNonNativeAndAddsTheDefaultExtension)
{
    const QString dir = QString::fromStdString(TempDir());
    bool seen = false;
    // Queued before DoModal because nothing after that call runs while the dialog is open; the
    // dialog's own event loop fires the timer.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Without this flag, checks skipped by the early return would go unnoticed.
        seen = true;
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save As"));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir).absolutePath());
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite)); // no OFN_OVERWRITEPROMPT
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("nobrelNote"));
        // The pointer is tested first, so a missing label fails the test instead of crashing it.
        EXPECT_TRUE(note && note->isVisible() && note->text() == QStringLiteral("Lines go at the end."));
        // Typed without an extension, so the "typed.tlm" expected at the end shows that the
        // default was added.
        dialog->selectFile(dir + QStringLiteral("/typed"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object. It
        // closes the dialog and lets DoModal return.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    CFileDialog dlg(FALSE, "tlm", "Default.tlm", OFN_HIDEREADONLY);
    dlg.m_strNote = "Lines go at the end.";
    // A named string, because the pointer taken from it must stay valid until DoModal is done; a
    // temporary would be gone by then.
    const std::string initialDir = TempDir();
    dlg.m_ofn.lpstrInitialDir = initialDir.c_str();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QString::fromStdString(dlg.GetPathName().str()), QDir(dir).absoluteFilePath(QStringLiteral("typed.tlm")));
}

// The handler cancels without setting a path, so the path must stay empty. No title is set either,
// so "Open" is the default for a dialog built with TRUE, as "Save As" is for FALSE in the test
// above.
TEST(FileDialogTest, CancelGivesNoPath)
{
    FileDialogAnswer answer([](CFileDialog&) { return IDCANCEL; });
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Raw Files (*.Raw)|*.Raw||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetPathName(), "");
    EXPECT_EQ(dlg.GetTitle(), "Open");
    EXPECT_EQ(dlg.GetFilter(), "Raw Files (*.Raw)|*.Raw||");
}

} // namespace
} // namespace nobrel::test
