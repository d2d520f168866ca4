// The yardstick for start-up time and memory: a minimal Qt Widgets window.
// With --bars it also has what any main window of its kind has before it is
// first shown: a menu bar of five menus (32 entries, keys on some), a
// toolbar of nine buttons and a status bar with a text; sizing these loads
// the fonts, which the bare window leaves until its first paint.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <cstring>

namespace {

void AddBars(QMainWindow& window)
{
    const int entries[] = {9, 6, 8, 4, 5};
    int n = 0;
    for (int m = 0; m < 5; ++m) {
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Menu %1").arg(m + 1));
        for (int i = 0; i < entries[m]; ++i, ++n) {
            QAction* action = menu->addAction(QStringLiteral("Entry &%1...").arg(n + 1));
            if (n % 3 == 0)
                action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_A + n / 3)));
        }
    }
    QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar"));
    for (int i = 0; i < 9; ++i)
        bar->addAction(QStringLiteral("B%1").arg(i + 1));
    window.statusBar()->showMessage(QStringLiteral("For Help, press F1"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Minimal Qt Widgets");
    if (argc > 1 && std::strcmp(argv[1], "--bars") == 0)
        AddBars(window);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
