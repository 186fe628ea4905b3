#pragma once
// The Qt widgets behind the controls, and the drawing they share (vcl/Widgets.cpp, the memo's
// editor in vcl/MemoWidget.cpp, the entry field's in vcl/EditWidget.cpp). Only the layer
// includes it.

#include "vcl/ExtCtrls.h"
#include "vcl/SecretText.h"
#include "vcl/StdCtrls.h"

#include <functional>

#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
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

// A colour given as 0xRRGGBB.
inline QColor Rgb(unsigned rgb) {
    return QColor::fromRgb(QRgb(rgb));
}
// The button face's highlight and shadow, for the platform's 3D frames.
extern const QColor kHighlight;
extern const QColor kShadow;
// The pen that makes the substitute face's bold look bold at its size and device pixel ratio
// (Qt's own emboldening stops at 64 pixels and ignores the ratio); Qt::NoPen where it needs none.
QPen BoldOutline(const QFont& f, const QColor& color, qreal ratio);
inline Qt::Alignment TextAlignment(TAlignment alignment) {
    return alignment == taCenter         ? Qt::AlignHCenter
           : alignment == taRightJustify ? Qt::AlignRight
                                         : Qt::AlignLeft;
}
bool IsEnter(const QKeyEvent* event);

// Runs draw, which draws text with the painter's font in the rect it is given. Bold made by Qt
// from a face without a bold style comes out thinner at a device pixel ratio above 1 (Qt embolds
// the unscaled glyphs); draw then runs on a painter that draws at the device's own size, where
// the bold is as at 1x, and gets the rect in its units.
void DrawTextBold(QPainter* painter, const QRect& rect,
                  const std::function<void(const QRect&)>& draw);

// The platform's Frame3D: top and left in one colour, bottom and right in the other, then
// the rectangle shrinks by one pixel. Inline: a border is drawn at every paint.
inline void Frame3D(QPainter& painter, QRect& rect, const QColor& topLeft,
                    const QColor& bottomRight) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    rect.adjust(1, 1, -1, -1);
}

// The platform's edit control: each line is as high as the font's characters, the first
// starts at the top of the client area, and only whole lines show. Gives the line height.
int FormatDocument(QTextDocument* doc, const QFontMetricsF& metrics, int pixelSize,
                   const QTextCharFormat& chars, QTextBlockFormat& lineFormat);

// The memo's editor. Typed, pasted and input-method text is held as CP932 holds it: "?" for
// each character it cannot hold. A read-only memo offers no menu, and the selection shows only
// while the memo has the focus. It follows its own font and text colour: its document's
// default font, the bold outline and the line format.
class MemoWidget : public QTextEdit {
public:
    bool wantReturns = true;
    bool sunken = true;
    int lineHeight = 1;
    QTextBlockFormat lineFormat;
    QPen boldOutline = QPen(Qt::NoPen);
    // A text that waits for the editor to be polished or shown (vcl::EditorLines), laid out
    // then, once.
    std::function<void()> layOutWaiting;

    MemoWidget(bool sunkenEdge, bool wantsReturns);

    // The outline for the font and text colour, worked out again only when one of them or the
    // device pixel ratio changed; whether it changed.
    bool UpdateBoldOutline();
    // The memo's line format over the whole text, and the typing format.
    void FormatText();
    // A new text, formatted, with the caret and the view put as PlaceCaret puts them (both
    // clamped to the text): what a text that waited for the editor needs, in one call.
    void ShowText(const QString& text, int caret, int shownFrom);

    // The view is a whole number of lines high; the rest of the client area shows the colour.
    void UpdateViewport();

    // The view scrolls by whole lines, as the caret moves or the wheel turns (Qt's steps are
    // the font's line spacing, and the caret reaches a little below its line).
    void SnapToLine(int value);

    // The border is drawn here, as the platform's edit control draws it: a sunken 3-D edge
    // of two pixels or a flat black line.
    void SetBorder(bool sunkenEdge);

    // Puts the caret at position, and scrolls the view by whole lines just so far that the
    // displayed line at shownFrom (where a replaced line starts) is in it. The caret may end
    // below the view: a replaced line that ends in a wrap leaves it at the next line's start,
    // and the lines a handler set must show, not the rest of a wide line behind them.
    void PlaceCaret(int position, int shownFrom);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int BorderWidth() const { return sunken ? 2 : 1; }
    // What the outline was worked out for.
    QFont outlineFont_;
    QColor outlineColor_;
    qreal outlineRatio_ = 0;
    // Qt's own Enter on an empty line only drops the line's format; the memo's keeps it.
    void NewLine();
    // The selection is drawn in the colours of the text while the memo has no focus.
    void HideInactiveSelection();
};

// The entry field's editor. What CP932 cannot hold becomes "?" as it is typed or pasted; in a
// password field it is refused with the bell, since a password must not change unseen. A
// field that takes typed text only refuses every paste and drop. A burst of typed characters
// reaches Qt as one insertion, at the next turn of the event loop or as soon as anything else
// happens to the field: Qt lays out the whole text at every change, so one insertion per key
// would cost the text's length at every key.
//
// A password field (masked) keeps its text out of Qt altogether (vcl/SecretEdit.cpp): the
// text, caret and selection live in a SecretText, and Qt holds only mask characters for the
// stretch around the caret that can show, so Qt's text, undo history and layouts never hold the
// password, and neither the typing nor the idle field costs more for a long entry.
class EditWidget : public QLineEdit {
public:
    EditWidget();
    // Refuses every paste and every drop, or takes them again.
    void SetTypedOnly(bool on);
    // Puts typed characters that wait into the text.
    void Flush();
    // The text as the program has it, and the program setting it.
    String Text();
    void SetTextFromCode(const String& text);
    // Keeps the text out of Qt (a password field), or hands it back.
    void SetMasked(bool on);
    // The one rectangle the field paints now, or an empty one (outside a paint, or a paint of
    // several rectangles): the style draws its frame clipped to it.
    const QRect& PaintStrip() const { return paintStrip_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsPassword() const { return echoMode() != QLineEdit::Normal; }
    // The text as this field takes it: held as CP932 holds it, or, in a password field,
    // nothing (with the bell) when CP932 cannot hold all of it.
    bool Accept(QString& text) const;
    void PasteFrom(const QString& text);

    // The masked field's own editing.
    bool MaskedKey(QKeyEvent* event);
    void MaskedInsert(QStringView text);
    // Qt's masks, caret and selection for the secret's stretch around the caret.
    void ShowMasked();
    // Qt moved the caret or the selection (a click, a drag): the secret follows.
    void TakeMaskedCaret();
    std::size_t MaskWindow() const;

    bool typedOnly = false;
    QString waiting_;
    QTimer flush_;
    bool masked_ = false;
    SecretText secret_;
    std::size_t maskStart_ = 0; // the character of the secret that Qt's first mask stands for
    QRect paintStrip_;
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
