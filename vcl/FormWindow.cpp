#include "vcl/FormWindow.h"

#include "vcl/Forms.h"
#include "vcl/ScreenLock.h"
#include "vcl/Shield.h"
#include "vcl/StdCtrls.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace vcl {

namespace {

// Enter clicks the form's default button and Escape its cancel button, each only while
// the button can take the focus (visible and enabled, its parents included).
TButton* FindButton(const TWinControl* container, bool wantDefault) {
    for (int i = 0; i < container->ControlCount(); ++i) {
        TControl* control = container->Controls(i);
        if (auto* button = dynamic_cast<TButton*>(control)) {
            if ((wantDefault ? button->Default() : button->Cancel()) && button->CanFocus())
                return button;
        } else if (auto* win = dynamic_cast<TWinControl*>(control)) {
            if (TButton* found = FindButton(win, wantDefault))
                return found;
        }
    }
    return nullptr;
}

} // namespace

void FormWindow::closeEvent(QCloseEvent* event) {
    if (form_->CloseRequested())
        event->accept();
    else
        event->ignore();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    form_->ClientResized();
    if (event->spontaneous())
        form_->WindowMoved();
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (event->spontaneous())
        form_->WindowMoved();
}

bool FormWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        form_->WindowActivated();
    else if (event->type() == QEvent::UpdateRequest && screenlock::periodLasts)
        shield::PeriodRepaints();
    // Made by now; the window's exposure comes to its QWindow, not to this widget.
    if (event->type() == QEvent::Show && windowHandle() != watched_) {
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = windowHandle();
        if (watched_)
            watched_->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool FormWindow::eventFilter(QObject* object, QEvent* event) {
    if (object == watched_ && event->type() == QEvent::Expose && watched_->isExposed())
        form_->WindowExposed(); // before the painting that follows it
    return false;
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the window system's own changes: a state the layer sets comes unsolicited.
    if (event->type() == QEvent::WindowStateChange && event->spontaneous())
        form_->WindowStateChanged();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Escape) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (TButton* button = FindButton(form_, enter)) {
            event->accept();
            button->Click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace vcl
