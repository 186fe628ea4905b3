// The look of the layer's widgets: the application style and the classic colour scheme that
// the layouts were designed with, for the system colours and for Qt's palette alike.

#include "vcl/Internal.h"
#include "vcl/Widgets.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <iterator>

using vcl::Rgb;

namespace {

// The classic Windows scheme, so that the layout colours look as they were designed.
constexpr std::uint32_t kSystemColors[] = {
    0xC0C0C0, // scroll bar
    0x008080, // background
    0x000080, // active caption
    0x808080, // inactive caption
    0xC0C0C0, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC0C0C0, // active border
    0xC0C0C0, // inactive border
    0x808080, // application workspace
    0x000080, // highlight
    0xFFFFFF, // highlight text
    0xC0C0C0, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC0C0C0, // inactive caption text
    0xFFFFFF, // button highlight
    0x000000, // 3-D dark shadow
    0xDFDFDF, // 3-D light
    0x000000, // info text
    0xFFFFE1, // info background
};

class VclStyle : public QProxyStyle {
public:
    VclStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter && widget) {
            const int c = widget->property(vcl::kPasswordCharProperty).toInt();
            if (c > 0)
                return c;
        }
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0; // never show the last typed character
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // A field's frame is antialiased strokes round the whole field; a caret's blink
    // repaints a strip of it, and the rasterizer strokes all of the frame unless the painter
    // has a clip rectangle of its own (the paint's region is not one to it). The same pixels
    // come out, at half the cost. Only where a logical pixel is a device pixel: a scaled
    // rectangle may round inside the region.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameLineEdit &&
            painter->deviceTransform().type() <= QTransform::TxTranslate) {
            if (const auto* edit = dynamic_cast<const vcl::EditWidget*>(widget)) {
                const QRect& strip = edit->PaintStrip();
                if (!strip.isEmpty() && !strip.contains(option->rect)) {
                    painter->save();
                    // A pixel beyond the strip: the region clips there anyway.
                    painter->setClipRect(strip.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
                    QProxyStyle::drawPrimitive(element, option, painter, widget);
                    painter->restore();
                    return;
                }
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Captions of buttons and labels: bold at every device pixel ratio.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole) const override {
        vcl::DrawTextBold(painter, rect, [&](const QRect& at) {
            QProxyStyle::drawItemText(painter, at, flags, pal, enabled, text, textRole);
        });
    }

    // The classic Windows colours, which the layouts were designed with.
    QPalette standardPalette() const override {
        QPalette p(Rgb(0x000000), Rgb(0xC0C0C0), Rgb(0xFFFFFF), Rgb(0x808080), Rgb(0xA0A0A0),
                   Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0xC0C0C0));
        p.setColor(QPalette::Midlight, Rgb(0xDFDFDF));
        p.setColor(QPalette::Shadow, Rgb(0x000000));
        p.setColor(QPalette::Highlight, Rgb(0x000080));
        p.setColor(QPalette::HighlightedText, Rgb(0xFFFFFF));
        p.setColor(QPalette::ToolTipBase, Rgb(0xFFFFE1));
        p.setColor(QPalette::ToolTipText, Rgb(0x000000));
        p.setColor(QPalette::Disabled, QPalette::WindowText, Rgb(0x808080));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, Rgb(0x808080));
        p.setColor(QPalette::Disabled, QPalette::Text, Rgb(0x808080));
        return p;
    }
};

} // namespace

std::uint32_t SystemColorToRGB(TColor color) {
    const std::uint32_t index = static_cast<std::uint32_t>(color) & 0xFF;
    return index < std::size(kSystemColors) ? kSystemColors[index] : 0x000000;
}

QStyle* vcl::CreateStyle() {
    return new VclStyle;
}
