#include "vcl/Widgets.h"
#include "vcl/Internal.h"
#include "vcl/Windows.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <utility>

namespace vcl {

const QColor kHighlight = Rgb(0xFFFFFF);
const QColor kShadow = Rgb(0x808080);

namespace {

// Qt's FreeType engine makes a face without a bold style (IPAPGothic) bold itself, by an em / 24,
// below 64 pixels.
constexpr int kLargestSynthesizedBold = 63;

bool SynthesizedBold(const QFont& f) {
    if (!f.bold())
        return false;
    static std::map<QString, bool> faceHasBold;
    const QString family = QFontInfo(f).family();
    auto known = faceHasBold.find(family);
    if (known == faceHasBold.end()) {
        bool hasBold = false;
        for (const QString& style : QFontDatabase::styles(family))
            hasBold = hasBold || QFontDatabase::weight(family, style) >= QFont::Bold;
        known = faceHasBold.emplace(family, hasBold).first;
    }
    return !known->second;
}

} // namespace

// From 64 pixels up Qt makes no synthetic bold, so a bold face without a bold style would show
// regular in the 48-point memo; an outline of the glyphs as wide as FreeType's emboldening (an
// em / 24) gives it the platform's bold look. Below that, at a device pixel ratio above 1, Qt
// embolds its scaled glyphs by the unscaled size only: the text looks regular at 2x. Drawn as
// outlines (any outline pen has Qt do that), the glyphs are embolded at the size they show, so
// a pen that draws nothing makes them bold.
QPen BoldOutline(const QFont& f, const QColor& color, qreal ratio) {
    const int px = f.pixelSize();
    if (px > kLargestSynthesizedBold) {
        if (SynthesizedBold(f)) {
            QPen outline(color, px / 24.0);
            outline.setJoinStyle(Qt::RoundJoin);
            return outline;
        }
    } else if (ratio > 1 && SynthesizedBold(f)) {
        return QPen(Qt::transparent, 0);
    }
    return QPen(Qt::NoPen);
}

void DrawTextBold(QPainter* painter, const QRect& rect,
                  const std::function<void(const QRect&)>& draw) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QFont font = painter->font();
    if (ratio <= 1 || !font.bold()) {
        draw(rect);
        return;
    }
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (px * ratio > kLargestSynthesizedBold || !SynthesizedBold(font)) {
        draw(rect);
        return;
    }
    painter->save();
    painter->scale(1 / ratio, 1 / ratio);
    QFont deviceSize = font;
    deviceSize.setPointSizeF(px * ratio * 72.0 / painter->device()->logicalDpiY());
    painter->setFont(deviceSize);
    draw(QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio)
             .toRect());
    painter->restore();
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter.
bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// --- ButtonWidget ---

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    // Enter clicks the focused button and, being accepted, goes no further. The keypad's Enter
    // comes with KeypadModifier, so that one is allowed; with Shift, Ctrl or Alt the key is left
    // to Qt.
    if (IsEnter(event) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// --- Panel, bevel and image widgets ---

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect rect = this->rect();
    painter.fillRect(rect, ToQColor(panel_->Color()));
    auto bevel = [&](TPanelBevel kind) {
        if (kind == bvNone)
            return;
        const bool lowered = kind == bvLowered;
        for (int i = 0; i < panel_->BevelWidth(); ++i)
            Frame3D(painter, rect, lowered ? kShadow : kHighlight, lowered ? kHighlight : kShadow);
    };
    bevel(panel_->BevelOuter());
    bevel(panel_->BevelInner());
    if (panel_->Caption().empty())
        return;
    const Qt::Alignment h = TextAlignment(panel_->Alignment());
    painter.setFont(font());
    painter.setPen(ToQColor(panel_->Font()->Color()));
    DrawTextBold(&painter, rect, [&](const QRect& at) {
        painter.drawText(at, int(h | Qt::AlignVCenter | Qt::TextSingleLine),
                         ToQ(panel_->Caption()));
    });
}

void BevelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // first is the colour of the upper or left edge, second that of the lower or right one; dark
    // above light looks sunken.
    QColor first = bevel_->Style() == bsLowered ? kShadow : kHighlight;
    QColor second = bevel_->Style() == bsLowered ? kHighlight : kShadow;
    const int w = width(), h = height();
    switch (bevel_->Shape()) {
    case bsBox: {
        QRect rect = this->rect();
        Frame3D(painter, rect, first, second);
        break;
    }
    case bsFrame: {
        // An etched groove: the light rectangle one pixel down and right of the dark one.
        QRect inner(1, 1, w - 1, h - 1);
        Frame3D(painter, inner, second, second);
        // Drawn after the light rectangle, so that dark wins where they cross. At 100 x 50 the
        // dark one covers columns 0 to 98 and the light one 1 to 99.
        QRect outer(0, 0, w - 1, h - 1);
        Frame3D(painter, outer, first, first);
        break;
    }
    case bsTopLine:
        painter.fillRect(0, 0, w, 1, first);
        painter.fillRect(0, 1, w, 1, second);
        break;
    case bsBottomLine:
        // Counted from the bottom so that both rows lie inside the widget: rows 48 and 49 at
        // height 50.
        painter.fillRect(0, h - 2, w, 1, first);
        painter.fillRect(0, h - 1, w, 1, second);
        break;
    case bsLeftLine:
        painter.fillRect(0, 0, 1, h, first);
        painter.fillRect(1, 0, 1, h, second);
        break;
    case bsRightLine:
        painter.fillRect(w - 2, 0, 1, h, first);
        painter.fillRect(w - 1, 0, 1, h, second);
        break;
    }
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    // Stretch goes before Center. A centred picture larger than the widget gets a negative offset
    // and is cut on both sides: 140 pixels in a width of 100 start at -20.
    if (image_->Stretch())
        painter.drawPixmap(rect(), pixmap_);
    else if (image_->Center())
        painter.drawPixmap((width() - pixmap_.width()) / 2, (height() - pixmap_.height()) / 2,
                           pixmap_);
    else
        painter.drawPixmap(0, 0, pixmap_); // at the top-left corner, unscaled
}

} // namespace vcl
