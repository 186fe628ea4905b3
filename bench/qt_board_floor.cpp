// The floor of the program start with the board's own text: a plain Qt 6 Widgets window of the
// main window's client size that shows what the board shows at start, drawn the plain Qt way.
// Ten 16-px bold buttons with the ten default destinations, the 24-px bold yellow prompt and
// the red "？" button, at the board's places (the panel under them sits at -5, -8); fonts are
// plain QFonts and nothing is measured before the window shows.
//
// Built a second time as qt_board_floor_steps with BOARD_FLOOR_STAMPS: then it stamps its steps
// as bench/start_steps.cpp does (ctors, main, qt, widgets), for the same table.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#ifdef BOARD_FLOOR_STAMPS
#include "Stamp.h"
#define STAMP(step) Stamp(step)
#else
#define STAMP(step)
#endif

namespace {

QFont BoldFace(int pixels) {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

void SetColors(QWidget* widget, QPalette::ColorRole role, Qt::GlobalColor color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

// The executable's own static constructors start here (the libraries' have run).
__attribute__((constructor(101))) static void StampConstructors() {
    STAMP("ctors");
}

int main(int argc, char** argv) {
    STAMP("main");
    QApplication app(argc, argv);
    STAMP("qt");
    QWidget window;
    window.setWindowTitle(QStringLiteral("モリバン"));
    window.setFixedSize(297, 273);
    QFont windowFont(QStringLiteral("IPAPGothic"));
    windowFont.setPixelSize(12);
    window.setFont(windowFont);
    window.setAutoFillBackground(true);
    SetColors(&window, QPalette::Window, Qt::lightGray); // clSilver, #C0C0C0

    auto* prompt = new QLabel(QStringLiteral("行き先を選んでください"), &window);
    prompt->setGeometry(19, 24, 260, 60);
    prompt->setFont(BoldFace(24));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    prompt->setLineWidth(2);
    prompt->setAutoFillBackground(true);
    SetColors(prompt, QPalette::Window, Qt::yellow);

    const char* captions[] = {"社長室", "総務部", "経理部", "営業部",       "技術部",
                              "会議室", "応接室", "食事中", "ティータイム", "お手洗い"};
    const QFont buttonFont = BoldFace(16);
    for (int i = 0; i < 10; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(captions[i]), &window);
        button->setFont(buttonFont);
        button->setGeometry(i % 2 ? 160 : 19, 92 + 28 * (i / 2), 120, 25);
    }

    auto* notice = new QPushButton(QStringLiteral("？"), &window);
    notice->setFont(BoldFace(19));
    SetColors(notice, QPalette::ButtonText, Qt::red);
    notice->setGeometry(255, 241, 25, 25);

    STAMP("widgets");
    window.show();
    return app.exec();
}
