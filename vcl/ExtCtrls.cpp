#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Internal.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

using vcl::QtCall;
using vcl::ToQColor;

namespace {

const QColor kHighlight = QColor::fromRgb(0xFFFFFF); // button highlight
const QColor kShadow = QColor::fromRgb(0x808080);    // button shadow

// The platform's Frame3D: top and left in one colour, bottom and right in the other, then
// the rectangle shrinks by one pixel.
void Frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    rect.adjust(1, 1, -1, -1);
}

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel* panel) : panel_(panel) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect rect = this->rect();
        painter.fillRect(rect, ToQColor(panel_->Color()));
        auto bevel = [&](TPanelBevel kind) {
            if (kind == bvNone)
                return;
            const bool lowered = kind == bvLowered;
            for (int i = 0; i < panel_->BevelWidth(); ++i)
                Frame3D(painter, rect, lowered ? kShadow : kHighlight,
                        lowered ? kHighlight : kShadow);
        };
        bevel(panel_->BevelOuter());
        bevel(panel_->BevelInner());
        if (panel_->Caption().empty())
            return;
        const Qt::Alignment h = panel_->Alignment() == taCenter         ? Qt::AlignHCenter
                                : panel_->Alignment() == taRightJustify ? Qt::AlignRight
                                                                        : Qt::AlignLeft;
        painter.setFont(font());
        painter.setPen(ToQColor(panel_->Font()->Color()));
        painter.drawText(rect, int(h | Qt::AlignVCenter | Qt::TextSingleLine),
                         vcl::ToQ(panel_->Caption()));
    }

private:
    TPanel* panel_;
};

class BevelWidget : public QWidget {
public:
    explicit BevelWidget(TBevel* bevel) : bevel_(bevel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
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
            QRect outer(0, 0, w - 1, h - 1);
            Frame3D(painter, outer, first, first);
            break;
        }
        case bsTopLine:
            painter.fillRect(0, 0, w, 1, first);
            painter.fillRect(0, 1, w, 1, second);
            break;
        case bsBottomLine:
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
    void paintEvent(QPaintEvent*) override {
        if (pixmap_.isNull())
            return;
        QPainter painter(this);
        if (image_->Stretch())
            painter.drawPixmap(rect(), pixmap_);
        else if (image_->Center())
            painter.drawPixmap((width() - pixmap_.width()) / 2, (height() - pixmap_.height()) / 2,
                               pixmap_);
        else
            painter.drawPixmap(0, 0, pixmap_); // at the top-left corner, unscaled
    }

private:
    TImage* image_;
    QPixmap pixmap_;
};

} // namespace

// --- TPanel ---

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    tabStop_ = false;
    width_ = 185; // the platform's default sizes
    height_ = 41;
    CreateWidgetUnlessDeferred();
}

QWidget* TPanel::CreateWidget() {
    return new PanelWidget(this);
}

void TPanel::Repaint() {
    if (!widget_)
        return;
    QtCall();
    widget_->update();
}

void TPanel::SetCaption(const String& value) {
    if (value == caption_)
        return;
    caption_ = value;
    Repaint();
}

void TPanel::SetAlignment(TAlignment value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    Repaint();
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    if (value == bevelOuter_)
        return;
    bevelOuter_ = value;
    Repaint();
}

void TPanel::SetBevelInner(TPanelBevel value) {
    if (value == bevelInner_)
        return;
    bevelInner_ = value;
    Repaint();
}

void TPanel::SetBevelWidth(int value) {
    if (value == bevelWidth_)
        return;
    bevelWidth_ = value;
    Repaint();
}

// --- TBevel ---

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner) {
    width_ = 50;
    height_ = 50;
    CreateWidgetUnlessDeferred();
}

QWidget* TBevel::CreateWidget() {
    return new BevelWidget(this);
}

void TBevel::SetShape(TBevelShape value) {
    if (value == shape_)
        return;
    shape_ = value;
    if (!widget_)
        return;
    QtCall();
    widget_->update();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (value == style_)
        return;
    style_ = value;
    if (!widget_)
        return;
    QtCall();
    widget_->update();
}

// --- TImage ---

TImage::TImage(TComponent* AOwner) : TControl(AOwner), picture_(std::make_unique<TPicture>()) {
    width_ = 105;
    height_ = 105;
    picture_->OnChange = [this] { ApplyPicture(); };
    CreateWidgetUnlessDeferred();
}

void TImage::WidgetCreated() {
    if (!picture_->Empty())
        ApplyPicture();
}

void TImage::ApplyPicture() {
    if (!widget_)
        return;
    QtCall();
    static_cast<ImageWidget*>(widget_)->SetPixmap(picture_->Empty() ? QPixmap()
                                                                    : QPixmap(picture_->Xpm()));
}

QWidget* TImage::CreateWidget() {
    auto* image = new ImageWidget(this);
    image->setAutoFillBackground(false);
    return image;
}

void TImage::SetCenter(bool value) {
    if (value == center_)
        return;
    center_ = value;
    if (!widget_)
        return;
    QtCall();
    widget_->update();
}

void TImage::SetStretch(bool value) {
    if (value == stretch_)
        return;
    stretch_ = value;
    if (!widget_)
        return;
    QtCall();
    widget_->update();
}

// --- TTimer ---

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
    // Precise, and a late tick is not made up by extra ones.
    impl_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        if (enabled_)
            DispatchEvent(OnTimer, this);
    });
    Update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    enabled_ = value;
    Update();
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

void TTimer::Update() {
    QtCall();
    if (enabled_ && interval_ > 0)
        impl_->timer.start(int(interval_));
    else
        impl_->timer.stop();
}
