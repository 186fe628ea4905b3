// The floor of the program start: a bare Qt 6 Widgets program that maps one 297 x 273 window,
// the client size of the main window, and runs its event loop until it is told to end.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("qt_floor"));
    window.setFixedSize(297, 273);
    window.show();
    return app.exec();
}
