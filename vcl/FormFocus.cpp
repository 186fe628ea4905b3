// Which control of a form has the keyboard focus, and which form is active when one goes.

#include "vcl/Forms.h"
#include "vcl/Internal.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

TWinControl* FirstTabStop(const TWinControl* container) {
    for (TWinControl* child : container->TabOrdered()) {
        if (!child->CanFocus())
            continue;
        if (child->TabStop())
            return child;
        if (TWinControl* inner = FirstTabStop(child))
            return inner;
    }
    return nullptr;
}

} // namespace

TWinControl* TForm::FirstTabControl() const {
    return FirstTabStop(this);
}

// The window system gives the activation to another window when the active one goes; the
// platform's choice is the program's window shown last.
void TForm::ActivateNextForm() {
    if (!Application)
        return;
    TForm* next = nullptr;
    for (int i = 0; i < int(Application->forms_.size()); ++i) {
        TForm* form = Application->forms_[size_t(i)];
        if (form != this && form->visible_ && (!next || form->shownSerial_ > next->shownSerial_))
            next = form;
    }
    QWidget* active = QApplication::activeWindow();
    if (next && (!active || active == widget_ || !active->isVisible())) {
        next->Live()->activateWindow();
    }
}

void TForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_)
        return;
    activeControl_ = control;
    FocusActiveControl();
}

void TForm::FocusActiveControl() {
    if (!activeControl_ || !visible_)
        return;
    activeControl_->Widget(); // made, if it waited
    // Takes effect now in the active window, otherwise when the window becomes active.
    activeControl_->Live()->setFocus(Qt::OtherFocusReason);
}

void TForm::FocusMovedTo(TWinControl* control) {
    activeControl_ = control;
}

// The focus read off the widget, as at the show: an activation that finds it in place does
// nothing.
void TForm::WindowActivated() {
    if (activeControl_ && !(activeControl_->HasWidget() && activeControl_->Live()->hasFocus()))
        FocusActiveControl();
}

// A form shown without an active control gives the focus to its first tab stop.
void TForm::FocusOnShow() {
    if (!activeControl_)
        activeControl_ = FirstTabControl();
    FocusActiveControl();
}
