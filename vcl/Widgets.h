#pragma once
// The Qt widgets behind the controls, and the drawing they share. Only the layer includes it.

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextEdit>
#include <QTextOption>
#include <QValidator>
#include <QWidget>

class QFontMetricsF;
class QKeyEvent;
class QPainter;
class QTextCharFormat;
class QTextDocument;

namespace vcl {

// The dynamic property that carries an entry field's password character to the style.
constexpr const char* kPasswordCharProperty = "vclPasswordChar";

constexpr QTextOption::WrapMode kMemoWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

Qt::Alignment TextAlignment(TAlignment alignment);
bool IsEnter(const QKeyEvent* event);

// The platform's Frame3D: top and left in one colour, bottom and right in the other, then
// the rectangle shrinks by one pixel.
void Frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight);

// The platform's edit control: each line is as high as the font's characters, the first
// starts at the top of the client area, and only whole lines show. Gives the line height.
int FormatDocument(QTextDocument* doc, const QFontMetricsF& metrics, int pixelSize,
                   const QTextCharFormat& chars, QTextBlockFormat& lineFormat);

// The memo's editor. Typed, pasted and input-method text keeps only what CP932 can hold.
class MemoWidget : public QTextEdit {
public:
    bool wantReturns = true;
    bool sunken = true;
    int lineHeight = 1;
    QTextBlockFormat lineFormat;
    QPen boldOutline = QPen(Qt::NoPen);

    MemoWidget();

    void UpdateBoldOutline();
    // The memo's line format over the whole text, and the typing format.
    void FormatText();

    // The view is a whole number of lines high; the rest of the client area shows the colour.
    void UpdateViewport();

    // The view scrolls by whole lines, as the caret moves or the wheel turns (Qt's steps are
    // the font's line spacing, and the caret reaches a little below its line).
    void SnapToLine(int value);

    // The border is drawn here, as the platform's edit control draws it: a sunken 3-D edge
    // of two pixels or a flat black line.
    void SetBorder(bool sunkenEdge);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Qt's own Enter on an empty line only drops the line's format; the memo's keeps it.
    void NewLine();
};

// Entry fields keep only what CP932 can hold.
class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Enter clicks the focused button, as the platform's buttons do.
class ButtonWidget : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel* panel) : panel_(panel) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TPanel* panel_;
};

class BevelWidget : public QWidget {
public:
    explicit BevelWidget(TBevel* bevel) : bevel_(bevel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TBevel* bevel_;
};

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage* image) : image_(image) {}
    void SetPixmap(const QPixmap& pixmap) {
        pixmap_ = pixmap;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TImage* image_;
    QPixmap pixmap_;
};

} // namespace vcl
