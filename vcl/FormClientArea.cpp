// A form's client area: the widget that holds its controls, its measures, and the scroll area
// it goes into once the form scrolls.

#include "vcl/Forms.h"
#include "vcl/Internal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

// The scroll area, made when first needed; reached, as every widget, through Live().
QScrollArea* TForm::LiveScrollArea() {
    QWidget* const window = Live();
    if (scroll_)
        return scroll_;
    scroll_ = new QScrollArea(window);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setPalette(content_->palette());
    scroll_->setWidget(content_);
    ClientResized();
    scroll_->show();
    return scroll_;
}

QWidget* TForm::ClientWidget() const {
    EnsureWidget();
    return content_;
}

void TForm::ClientResized() {
    if (scroll_)
        scroll_->setGeometry(widget_->rect());
    else if (content_)
        content_->setGeometry(widget_->rect());
}

int TForm::ClientWidth() const {
    return Bordered() ? width_ - 2 * vcl::kFrame : width_;
}

void TForm::SetClientWidth(int value) {
    SetWidth(Bordered() ? value + 2 * vcl::kFrame : value);
}

int TForm::ClientHeight() const {
    return Bordered() ? height_ - 2 * vcl::kFrame - vcl::kCaption : height_;
}

void TForm::SetClientHeight(int value) {
    SetHeight(Bordered() ? value + 2 * vcl::kFrame + vcl::kCaption : value);
}

void TForm::SetAutoScroll(bool value) {
    if (value == autoScroll_)
        return;
    autoScroll_ = value;
    WindowChange(kChangeScroll);
}

void TForm::ChildBoundsChanged() {
    if (Scrolls())
        WindowChange(kChangeScroll);
}

void TForm::UpdateScrollRange() {
    if (!widget_ || (!scroll_ && !Scrolls()))
        return;
    QScrollArea* const scroll = LiveScrollArea();
    // Scroll bars appear when controls reach beyond the client area.
    int right = 0, bottom = 0;
    if (Scrolls()) {
        for (TControl* control : controls_) {
            if (!control->Visible())
                continue;
            right = std::max(right, control->Left() + control->Width());
            bottom = std::max(bottom, control->Top() + control->Height());
        }
    }
    const Qt::ScrollBarPolicy policy = Scrolls() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    scroll->setHorizontalScrollBarPolicy(policy);
    scroll->setVerticalScrollBarPolicy(policy);
    content_->setMinimumSize(right, bottom);
    // The scroll area lays out again on a layout request of its own.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll, &relayout);
}
