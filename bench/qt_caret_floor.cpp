// The floor of the lock window's idle cost: a plain Qt 6 Widgets full-screen black window with
// one focused yellow line edit at the lock entry's place, whose caret blinks as Qt blinks it.
// Nothing else runs; what it costs while nobody types is the caret's own blink.

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("qt_caret_floor"));
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);

    auto* entry = new QLineEdit(&window);
    entry->setGeometry(226, 226, 252, 37);
    entry->setEchoMode(QLineEdit::Password);
    entry->setFrame(false);
    QPalette yellow = entry->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    entry->setPalette(yellow);

    window.showFullScreen();
    entry->setFocus();
    return app.exec();
}
