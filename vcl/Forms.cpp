#include "vcl/Forms.h"
#include "vcl/FormWindow.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"
#include "vcl/Shield.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

using vcl::ToQ;

namespace {
// The window system's states other than a plain window on screen.
constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
} // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), icon_(std::make_unique<TIcon>()) {
    visible_ = false;
    isWindow_ = true;
    controlsMade_ = false;
    tabStop_ = false;
    parentFont_ = false;
    width_ = 320;
    height_ = 240;
    icon_->OnChange = [this] {
        Live()->setWindowIcon(icon_->Empty() ? QIcon() : QIcon(QPixmap(icon_->Xpm())));
    };
    EnsureWidget();
    grab_ = std::make_unique<vcl::InputGrab>(
        *this, widget_, [this](bool anew) { MapAgain(anew); },
        [this] {
            if (visible_ && !widget_->isVisible())
                ShowWindowNow();
        });
    ApplyWindowFlags();
    ApplySizeConstraints();
}

TForm::~TForm() {
    holdRule_ = nullptr; // it may name controls that go now
    coverRule_ = nullptr;
    vcl::shield::SetCover(this, nullptr, false);
    // Destroys the owned components while the form's own members still exist, before the
    // application is told that the form is gone.
    DestroyComponents();
    if (Application)
        Application->FormDestroyed(this);
}

// The client area is a child of the window, so Qt deletes it with the window. It is made here
// because the colour, font and geometry steps that follow use content_.
QWidget* TForm::CreateWidget() {
    auto* window = new vcl::FormWindow(this);
    // The client area; it goes into a scroll area only once the form scrolls.
    content_ = new QWidget(window);
    content_->setAutoFillBackground(true);
    vcl::WatchMouse(content_, this);
    return window;
}

void TForm::MakeControls() const {
    if (controlsMade_)
        return;
    // Set before the widgets are made: making a control's widget asks its form to make them all,
    // and that would lead back here without end.
    controlsMade_ = true;
    MakeChildWidgets(this);
    const_cast<TForm*>(this)->UpdateTabChain();
}

// Asked for from outside, the window comes with its controls.
void TForm::SyncWidget() const {
    MakeControls();
    TWinControl::SyncWidget();
}

// The client area covers the window and has a palette of its own, so both are set; once the form
// scrolls, the viewport around the client area needs the same colour.
void TForm::ApplyColor() {
    if (!widget_)
        return;
    QWidget* const window = Live();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, vcl::ToQColor(color_));
    window->setPalette(palette);
    QPalette inner = content_->palette();
    inner.setColor(QPalette::Window, vcl::ToQColor(color_));
    content_->setPalette(inner);
    if (scroll_)
        scroll_->viewport()->setPalette(inner);
}

void TForm::ApplyFont() {
    if (!widget_)
        return;
    TControl::ApplyFont();
    content_->setFont(widget_->font());
}

void TForm::SetCaption(const String& value) {
    if (value == caption_)
        return;
    caption_ = value;
    if (!RecordOwn(1))
        ApplyCaption();
}

void TForm::ApplyCaption() {
    Live()->setWindowTitle(ToQ(caption_));
}

void TForm::ApplyRecordedOwn() {
    if (std::exchange(recordedOwn_, 0) & 1)
        ApplyCaption();
}

void TForm::SetFormStyle(TFormStyle value) {
    if (value == formStyle_) {
        // A minimised window is above nothing: staying on top, it comes back.
        if (value == fsStayOnTop)
            WindowChange(kChangeRestore);
        return;
    }
    formStyle_ = value;
    WindowChange(kChangeFlags);
}

void TForm::SetWindowState(TWindowState value) {
    if (value == windowState_)
        return;
    windowState_ = value;
    userMinimized_ = false;
    if (visible_)
        WindowChange(kChangeState);
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    WindowChange(kChangeFlags | kChangeBypass | kChangeGeometry | kChangeScroll);
}

void TForm::SetBorderIcons(TBorderIcons value) {
    if (value == borderIcons_)
        return;
    borderIcons_ = value;
    WindowChange(kChangeFlags);
}

// ---- Window changes: recorded inside a handler, applied once where it ends --------------------

void TForm::WindowChange(unsigned what) {
    const vcl::Recording& recording = vcl::TheRecording();
    if ((recording.handlerDepth > 0 || recording.passing) && Application) {
        changes_ |= what;
        List((what & kChangeVisible) && visible_); // the window shown last is in front
        return;
    }
    ApplyWindowChange(what);
}

// What the form's setters recorded as any control's: its colour, font and caption reach Qt,
// its place and visibility become window changes.
void TForm::TakeRecorded() {
    const unsigned what = waiting_ & kRecorded;
    waiting_ &= ~(what | kListed); // a change from here on lists the form again
    if (what & (kRecordedGeometry | kRecordedPosition))
        changes_ |= kChangeGeometry;
    if (what & kRecordedVisible)
        changes_ |= kChangeVisible;
    if (what & kRecordedShown)
        changes_ |= kChangeRestore;
    if (what & kRecordedColor)
        ApplyColor();
    if (what & kRecordedOwn)
        ApplyRecordedOwn();
    if (const unsigned rest = what & (kRecordedFont | kRecordedEnabled | kRecordedHint))
        TControl::ApplyRecorded(rest);
}

// Outside a handler: each change as its setter asks, in the setters' own order.
void TForm::ApplyWindowChange(unsigned what) {
    if (what & kChangeFlags)
        ApplyWindowFlags();
    if (what & kChangeBypass)
        grab_->BorderChanged();
    if (what & kChangeGeometry)
        PlaceWindow();
    if ((what & kChangeScroll) && HasScrollRange())
        UpdateScrollRange();
    if (what & kChangeVisible)
        ApplyVisibleNow();
    if ((what & kChangeState) && visible_)
        ShowWindowNow();
    if (what & kChangeRestore)
        RestoreIfMinimized();
}

void TForm::ApplyRecorded(std::vector<TControl*>& listed) {
    // The forms in the order of their records, the one shown last last; the list itself, so
    // that a form destroyed meanwhile is nullptr here too.
    auto form = [](TControl* control) {
        return control && control->IsWindow() ? static_cast<TForm*>(control) : nullptr;
    };
    vcl::SortShortList(listed.begin(), listed.end(), [&](TControl* a, TControl* b) {
        const TForm* x = form(a);
        const TForm* y = form(b);
        return (x ? x->listedAt_ : 0) < (y ? y->listedAt_ : 0);
    });
    for (TControl* control : listed)
        if (TForm* f = form(control))
            f->TakeRecorded();
    for (TControl* control : listed)
        if (TForm* f = form(control))
            f->HideRecorded();
    for (TControl* control : listed)
        if (TForm* f = form(control))
            f->StyleRecorded();
    // The hold rules with the forms' final visibility (a form that lets go where another takes
    // over leaves nothing free), before the maps: a hold is in place at the map itself.
    ApplyHoldRules();
    Application->holdsFollowed_ = true; // the maps need them not again
    bool shown = false;
    for (TControl* control : listed)
        if (TForm* f = form(control))
            shown |= f->ShowRecorded();
    // The hold began before the maps; what it shows of the windows follows them now.
    if (shown && vcl::shield::Unsettled())
        vcl::shield::Settle();
    Application->holdsFollowed_ = false;
}

// A hold applied here may map a window again, which asks for this again: the holds decided
// here already stand.
void TForm::ApplyHoldRules() {
    TApplication& application = *Application;
    if (application.updatingHolds_ || application.holdsFollowed_)
        return;
    application.updatingHolds_ = true;
    const std::vector<TForm*> forms = application.holdingForms_;
    std::vector<vcl::shield::CoverAsk>& asks = application.coverAsks_;
    asks.clear();
    for (TForm* form : forms)
        form->ApplyHoldRule(&asks);
    // Only now may the hold end: a form that let go may have handed over to another. The
    // covers' asks go with it, in one call, and none when nothing is to settle.
    if (vcl::shield::Unsettled(asks))
        vcl::shield::Settle(asks);
    application.updatingHolds_ = false;
}

void TForm::HideRecorded() {
    if ((changes_ & kChangeVisible) && !visible_ && widget_->isVisible())
        HideWindowNow();
}

// On windows that end hidden, or that new flags take down anyway: nothing maps here.
void TForm::StyleRecorded() {
    if (changes_ & kChangeFlags) {
        const Qt::WindowFlags flags = Qt::WindowFlags::fromInt(int(WantedWindowFlags()));
        if (flags != widget_->windowFlags()) {
            QWidget* const window = Live();
            applying_ = true;
            window->setWindowFlags(flags); // hides a shown window: it shows again last
            applying_ = false;
            changes_ |= kChangeRemap;
        }
    }
    if (changes_ & kChangeBypass)
        grab_->BorderChanged();
    // A window that ends hidden still in the window system's full-screen or maximized state
    // is placed as it next shows normal: placed now, that state would keep the new size.
    if ((changes_ & kChangeGeometry) && (visible_ || !(widget_->windowState() & kNotNormal)))
        PlaceWindow();
    if ((changes_ & kChangeScroll) && HasScrollRange())
        UpdateScrollRange();
}

// After the hold rules, so that a hold is in place at the map itself. A window shown again in
// the same handler was never hidden: it only comes to the front.
bool TForm::ShowRecorded() {
    const unsigned what = changes_;
    changes_ = 0;
    if (!what || !visible_)
        return false;
    if (!widget_->isVisible() || (what & (kChangeVisible | kChangeState | kChangeRemap))) {
        ShowWindowNow();
        return true;
    }
    if (what & kChangeRestore)
        RestoreIfMinimized();
    return false;
}

unsigned TForm::WantedWindowFlags() const {
    Qt::WindowFlags flags = Qt::Window;
    if (!Bordered()) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderStyle_ != bsDialog) {
                if (borderIcons_ & biMinimize)
                    flags |= Qt::WindowMinimizeButtonHint;
                if (borderIcons_ & biMaximize)
                    flags |= Qt::WindowMaximizeButtonHint;
            }
        }
    }
    if (formStyle_ == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return unsigned(flags.toInt());
}

void TForm::ApplyWindowFlags() {
    const Qt::WindowFlags flags = Qt::WindowFlags::fromInt(int(WantedWindowFlags()));
    if (flags == widget_->windowFlags())
        return;
    QWidget* const window = Live();
    applying_ = true;
    window->setWindowFlags(flags); // hides a shown window
    applying_ = false;
    if (visible_)
        ShowWindowNow();
}

// A single or dialog border is not resizable: the client size is fixed.
void TForm::ApplySizeConstraints() {
    QSize minimum(0, 0), maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Limited to wsNormal, because a fixed size would keep a maximised window from filling the
    // screen.
    if (Bordered() && borderStyle_ != bsSizeable && windowState_ == wsNormal)
        minimum = maximum = QSize(std::max(0, ClientWidth()), std::max(0, ClientHeight()));
    if (widget_->minimumSize() == minimum && widget_->maximumSize() == maximum)
        return;
    QWidget* const window = Live();
    window->setMinimumSize(minimum);
    window->setMaximumSize(maximum);
}

void TForm::ShowWindowNow() {
    if (userMinimized_) {
        userMinimized_ = false;
        windowState_ = stateBeforeMinimize_;
    }
    MakeControls();
    // Shown again once the window manager has let go of the window, with the hold in place.
    if (!widget_->isVisible() && !grab_->ReadyToMap())
        return;
    applying_ = true;
    ApplySizeConstraints();
    UpdateTabChain();
    ShowInWindowState();
    if (grab_->Mapped(windowState_ == wsMaximized && !Bordered()))
        return;
    BringToFront();
    static long serial = 0;
    shownSerial_ = ++serial;
    applying_ = false;
    vcl::RefreshPointer();
    FitClientArea();
    // An activation as it came to the front (BringToFront) may have focused the control.
    if (!activeControl_ || !activeControl_->HasWidget() || !activeControl_->Live()->hasFocus())
        FocusOnShow();
    grab_->AfterShow();
}

void TForm::ShowInWindowState() {
    QWidget* const window = Live();
    switch (windowState_) {
    case wsMaximized:
        // Borderless and maximized covers the whole screen, panels included.
        if (Bordered()) {
            window->showMaximized();
        } else {
            window->showFullScreen(); // a bypassing one fitted by its grab (Mapped)
        }
        break;
    case wsMinimized:
        window->showMinimized();
        break;
    case wsNormal:
        window->setWindowState(window->windowState() & ~kNotNormal);
        PlaceClientArea();
        window->show();
        break;
    }
}

// The window made visible last is in front, also among stay-on-top windows, and active.
void TForm::BringToFront() {
    if (vcl::System().CanStack())
        Live()->raise();
    grab_->Activate();
    // The window system still has the focus on this window from before it was hidden (the
    // offscreen platform never takes it away), so no activation comes: take it up again.
    if (QGuiApplication::focusWindow() == widget_->windowHandle() &&
        QApplication::activeWindow() != widget_)
        QApplication::setActiveWindow(Live());
}

bool TForm::MinimizedByWindowSystem() const {
    return visible_ && widget_->isVisible() && (widget_->windowState() & Qt::WindowMinimized);
}

// Only a minimisation the program did not ask for is undone.
void TForm::RestoreIfMinimized() {
    // Qt reports both kinds of minimisation alike, so userMinimized_ tells them apart. After
    // SetWindowState(wsMinimized) it is false and the window stays down; after the user's own
    // click it is true and the earlier state returns.
    if (!MinimizedByWindowSystem() || (windowState_ == wsMinimized && !userMinimized_))
        return;
    ShowWindowNow();
}

void TForm::ShownAgain() {
    WindowChange(kChangeRestore);
}

void TForm::MapAgain(bool anew) {
    QWidget* const window = Live();
    const bool applying = applying_;
    applying_ = true;
    window->hide();
    if (QWindow* handle = window->windowHandle(); anew && handle)
        handle->destroy(); // its native window is gone: the show makes a new one
    applying_ = applying;
    ShowWindowNow();
}

void TForm::PlaceClientArea() {
    // Qt's geometry leaves out the frame, while left_ and top_ mean the outer corner. A bordered
    // form at 100, 50 has its client area at 100 + kFrame, 50 + kFrame + kCaption.
    Live()->setGeometry(Bordered() ? left_ + vcl::kFrame : left_,
                        Bordered() ? top_ + vcl::kFrame + vcl::kCaption : top_,
                        std::max(0, ClientWidth()), std::max(0, ClientHeight()));
}

void TForm::ApplyVisible() {
    if (widget_)
        WindowChange(kChangeVisible);
}

void TForm::ApplyVisibleNow() {
    if (visible_)
        ShowWindowNow();
    else
        HideWindowNow();
    Application->FormVisibilityChanged();
}

void TForm::HideWindowNow() {
    Live()->hide();
    grab_->AfterHide();
    ActivateNextForm();
}

void TForm::ApplyGeometry() {
    if (widget_)
        WindowChange(kChangeGeometry);
}

void TForm::PlaceWindow() {
    if (windowState_ != wsNormal)
        return;
    ApplySizeConstraints();
    PlaceClientArea();
    FitClientArea();
}

// The client area follows the window's size (FormClientArea.cpp) at once, not only at the
// window system's resize; one that has it already needs nothing.
void TForm::FitClientArea() {
    const QWidget* area = scroll_ ? static_cast<QWidget*>(scroll_) : content_;
    if (area && area->geometry() != widget_->rect())
        ClientResized();
}

void TForm::ApplyPosition() {
    ApplyGeometry();
}

void TForm::WindowMoved() {
    if (applying_ || !visible_ || windowState_ != wsNormal || (widget_->windowState() & kNotNormal))
        return;
    // The user moved (or resized) the window: the component follows, so that setting the
    // old place again moves it back.
    const QRect client = widget_->geometry();
    // The reverse of PlaceClientArea(): the two must change together, or each move by the user
    // would shift the stored place.
    left_ = client.x() - (Bordered() ? vcl::kFrame : 0);
    top_ = client.y() - (Bordered() ? vcl::kFrame + vcl::kCaption : 0);
    // Fixed borders keep their stored size, since ApplySizeConstraints() pins it.
    if (!Bordered() || borderStyle_ == bsSizeable) {
        width_ = client.width() + (Bordered() ? 2 * vcl::kFrame : 0);
        height_ = client.height() + (Bordered() ? 2 * vcl::kFrame + vcl::kCaption : 0);
    }
}

void TForm::WindowStateChanged() {
    if (applying_ || !visible_ || !widget_->isVisible())
        return;
    // The user minimized, maximized or restored the window: the component follows, so that
    // setting the old state again takes effect.
    const Qt::WindowStates state = widget_->windowState();
    if (state & Qt::WindowMinimized) {
        // A repeated event must not store wsMinimized as the state to return to.
        if (windowState_ != wsMinimized) {
            stateBeforeMinimize_ = windowState_;
            userMinimized_ = true;
            windowState_ = wsMinimized;
        }
        return;
    }
    userMinimized_ = false;
    // Full screen counts as maximised because that is how a borderless form is maximised.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        windowState_ = wsMaximized;
    else
        windowState_ = wsNormal;
}

bool TForm::CanClose() {
    bool canClose = true;
    if (OnCloseQuery) {
        ++vcl::TheLayer().eventCount;
        try {
            OnCloseQuery(this, canClose);
        } catch (const std::exception& e) {
            Application->HandleException(this, e);
            canClose = false;
        }
    }
    return canClose;
}

// The window's close event asks here, and false makes it ignore the event. Otherwise visible_ is
// set directly, bypassing ApplyVisible(), so the grab and the application are told here instead.
bool TForm::CloseRequested() {
    if (!CanClose())
        return false;
    visible_ = false; // Qt hides the window
    grab_->AfterHide();
    Application->FormVisibilityChanged();
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        QTimer::singleShot(0, widget_, [this] { ActivateNextForm(); });
    return true;
}

bool TForm::InputGrab() const {
    return grab_->Requested();
}

TInputGrabState TForm::InputGrabState() const {
    return grab_->State();
}

void TForm::SetInputGrab(bool value) {
    if (value == grab_->Requested())
        return;
    grab_->Request(value);
}

void TForm::HoldInputWhile(std::function<bool()> rule, bool whileHidden) {
    holdRule_ = std::move(rule);
    grab_->SetHoldsWhileHidden(whileHidden);
    if (Application)
        Application->HoldRuleStated(this);
    ApplyHoldRule();
}

void TForm::CoverScreensWhile(std::function<bool()> rule, TControl* clickTarget) {
    coverRule_ = std::move(rule);
    coverTarget_ = clickTarget;
    if (Application)
        Application->HoldRuleStated(this);
    ApplyHoldRule();
}

void TForm::ApplyHoldRule(std::vector<vcl::shield::CoverAsk>* asks) {
    try {
        if (coverRule_) {
            const vcl::shield::CoverAsk ask{this, coverTarget_, coverRule_()};
            if (asks)
                asks->push_back(ask); // with the settle that follows
            else
                vcl::shield::SetCover(ask.form, ask.clickTarget, ask.on);
        }
        if (holdRule_)
            SetInputGrab(holdRule_());
    } catch (const std::exception& e) {
        Application->HandleException(this, e); // the hold stays as it was
    }
}

void TForm::DoCreate() {
    DispatchEvent(OnCreate, this);
}
