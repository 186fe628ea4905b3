// The floors of the lock window's idle cost: a plain Qt 6 Widgets full-screen black window with
// one focused yellow line edit at the lock entry's place, whose caret blinks as Qt blinks it.
// Nothing else runs; what it costs while nobody types is the caret's own blink.
//
// Bare (no arguments): a frameless field in Qt's default font, the least a blinking caret costs.
// `--entry`: the lock window's own field as plain Qt draws it: its 257 x 41 place, the style's
// frame and the 32-px Japanese face, whose caret is as tall as the lock's.

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool entryLook = argc > 1 && std::strcmp(argv[1], "--entry") == 0;
    QApplication app(argc, argv);
    if (entryLook)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    window.setWindowTitle(QStringLiteral("qt_caret_floor"));
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);

    auto* entry = new QLineEdit(&window);
    entry->setEchoMode(QLineEdit::Password);
    if (entryLook) {
        entry->setGeometry(224, 224, 257, 41);
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPixelSize(32);
        font.setHintingPreference(QFont::PreferNoHinting);
        entry->setFont(font);
    } else {
        entry->setGeometry(226, 226, 252, 37);
        entry->setFrame(false);
    }
    QPalette yellow = entry->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    entry->setPalette(yellow);

    window.showFullScreen();
    entry->setFocus();
    return app.exec();
}
