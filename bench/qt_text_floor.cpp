// A second start floor, for comparison only: the bare Qt window of qt_floor with ten bold
// 16-px buttons in the program's Japanese face whose captions are measured once before the
// window maps, as any program must that places text before it shows. No settings, no memo.

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("qt_text_floor"));
    window.setFixedSize(297, 273);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    const char* captions[] = {"社長室", "経理部", "技術部", "営業部", "会議室",
                              "食事",   "外出",   "休憩",   "帰宅",   "お手洗い"};
    for (int i = 0; i < 10; ++i) {
        const QString caption = QString::fromUtf8(captions[i]);
        auto* button = new QPushButton(caption, &window);
        button->setFont(font);
        const int width = std::max(120, QFontMetrics(font).horizontalAdvance(caption) + 16);
        button->setGeometry(16 + (i % 2) * 136, 72 + (i / 2) * 28, width, 25);
    }
    window.show();
    return app.exec();
}
