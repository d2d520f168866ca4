// The yardstick for start-up time and memory: a minimal Qt Widgets window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Minimal Qt Widgets");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
