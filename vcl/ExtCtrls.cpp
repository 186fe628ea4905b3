/*
 * Implements the panel, bevel and image controls over Qt widgets, and a timer over QTimer. The
 * visual ones set their default sizes, then ask for a widget, which CreateWidget supplies; their
 * setters repaint only if Change reports a new value. An image hands its picture over both when
 * the picture changes and when the widget is made, so either may come first. The timer's setters
 * meet in Update, which starts or stops the QTimer from the flag and the interval together.
 */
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

// Gives -1 for a panel with a caption, otherwise the bevels in use times their width: an outer and
// an inner bevel of width 2 give 4, the default outer one alone gives 1.
int TPanel::PlainBorder() const {
    if (!caption_.empty())
        return -1;
    return ((bevelOuter_ != bvNone) + (bevelInner_ != bvNone)) * bevelWidth_;
}

void TPanel::SetCaption(const String& value) {
    if (!Change(caption_, value))
        return;
    Invalidate();
    ApplyAccessibleName();
}

void TPanel::SetAlignment(TAlignment value) {
    if (Change(alignment_, value))
        Invalidate();
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    if (Change(bevelOuter_, value))
        Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel value) {
    if (Change(bevelInner_, value))
        Invalidate();
}

void TPanel::SetBevelWidth(int value) {
    if (Change(bevelWidth_, value))
        Invalidate();
}

// --- TBevel ---

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner) {
    isGraphic_ = true;
    width_ = 50;
    height_ = 50;
    MakeWidgetUnlessWaiting();
}

QWidget* TBevel::CreateWidget() {
    return new vcl::BevelWidget(this);
}

void TBevel::SetShape(TBevelShape value) {
    if (Change(shape_, value))
        Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (Change(style_, value))
        Invalidate();
}

// --- TImage ---

TImage::TImage(TComponent* AOwner) : TControl(AOwner), picture_(std::make_unique<TPicture>()) {
    width_ = 105;
    height_ = 105;
    isGraphic_ = true;
    // Capturing this is sound as long as the image alone owns picture_.
    picture_->OnChange = [this] { ApplyPicture(); };
    MakeWidgetUnlessWaiting();
}

void TImage::ApplyPicture() {
    if (auto* image = Live<vcl::ImageWidget>())
        image->SetPixmap(picture_->Empty() ? QPixmap() : QPixmap(picture_->Xpm()));
}

QWidget* TImage::CreateWidget() {
    auto* image = new vcl::ImageWidget(this);
    image->setAutoFillBackground(false);
    widget_ = image; // the picture, through Live()
    if (!picture_->Empty())
        ApplyPicture();
    return image;
}

void TImage::SetCenter(bool value) {
    if (Change(center_, value))
        Invalidate();
}

void TImage::SetStretch(bool value) {
    if (Change(stretch_, value))
        Invalidate();
}

// --- TTimer ---

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
    // Precise, and a late tick is not made up by extra ones.
    impl_->timer.setTimerType(Qt::PreciseTimer);
    // The connection has no context object; the QTimer lives in impl_ and so ends together with
    // this object.
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        if (enabled_)
            DispatchEvent(OnTimer, this);
    });
    // With the defaults this already starts the timer, so a first tick is due after 1000 ms unless
    // something changes before.
    Update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value) {
    if (Change(enabled_, value))
        Update();
}

void TTimer::SetInterval(unsigned ms) {
    if (Change(interval_, ms))
        Update();
}

// An interval of 0 stops the timer. Starting a running QTimer begins its period anew: going from
// 1000 to 500 ms after 900 ms puts the next tick 500 ms from then.
void TTimer::Update() {
    if (enabled_ && interval_ > 0)
        impl_->timer.start(int(interval_));
    else
        impl_->timer.stop();
}
