#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/Widgets.h"

#include <QPixmap>
#include <QTimer>

// --- TPanel ---

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    tabStop_ = false;
    width_ = 185; // the platform's default sizes
    height_ = 41;
    MakeWidgetUnlessWaiting();
}

QWidget* TPanel::CreateWidget() {
    return new vcl::PanelWidget(this);
}

void TPanel::Repaint() {
    if (QWidget* widget = Live())
        widget->update();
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
    MakeWidgetUnlessWaiting();
}

QWidget* TBevel::CreateWidget() {
    return new vcl::BevelWidget(this);
}

void TBevel::SetShape(TBevelShape value) {
    if (value == shape_)
        return;
    shape_ = value;
    if (QWidget* widget = Live())
        widget->update();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (value == style_)
        return;
    style_ = value;
    if (QWidget* widget = Live())
        widget->update();
}

// --- TImage ---

TImage::TImage(TComponent* AOwner) : TControl(AOwner), picture_(std::make_unique<TPicture>()) {
    width_ = 105;
    height_ = 105;
    picture_->OnChange = [this] { ApplyPicture(); };
    MakeWidgetUnlessWaiting();
}

void TImage::WidgetCreated() {
    if (!picture_->Empty())
        ApplyPicture();
}

void TImage::ApplyPicture() {
    if (auto* image = Live<vcl::ImageWidget>())
        image->SetPixmap(picture_->Empty() ? QPixmap() : QPixmap(picture_->Xpm()));
}

QWidget* TImage::CreateWidget() {
    auto* image = new vcl::ImageWidget(this);
    image->setAutoFillBackground(false);
    return image;
}

void TImage::SetCenter(bool value) {
    if (value == center_)
        return;
    center_ = value;
    if (QWidget* widget = Live())
        widget->update();
}

void TImage::SetStretch(bool value) {
    if (value == stretch_)
        return;
    stretch_ = value;
    if (QWidget* widget = Live())
        widget->update();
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
    if (enabled_ && interval_ > 0)
        impl_->timer.start(int(interval_));
    else
        impl_->timer.stop();
}
