#include "vcl/Forms.h"
#include "vcl/FormsX11.h"
#include "vcl/Internal.h"
#include "vcl/ScreenLock.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>

using vcl::QtCall;
using vcl::ToQ;

TApplication* Application = new TApplication(); // lives as long as the program

namespace vcl {
// Set by the testing library: -1 lets the window system decide whether a grab is had, 0 and 1
// stand for a refusal and a grant (the offscreen platform cannot grab at all).
int grabOverride = -1;
} // namespace vcl

namespace {
int handlerDepth = 0;
} // namespace

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    ++vcl::eventCount;
    ++handlerDepth;
    try {
        handler(sender);
    } catch (const std::exception& e) {
        Application->HandleException(sender, e);
    } catch (...) {
        Application->HandleException(sender, Exception("不明なエラーが発生しました"));
    }
    // The forms shown and hidden by a handler are told about once it has run to its end.
    if (--handlerDepth == 0 && Application)
        Application->NotifyFormVisibility();
}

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

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_->CloseRequested())
            event->accept();
        else
            event->ignore();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        form_->ClientResized();
        if (event->spontaneous())
            form_->WindowMoved();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (event->spontaneous())
            form_->WindowMoved();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            form_->WindowActivated();
        return QWidget::event(event);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Only the window system's own changes: a state the layer sets comes unsolicited.
        if (event->type() == QEvent::WindowStateChange && event->spontaneous())
            form_->WindowStateChanged();
    }
    void keyPressEvent(QKeyEvent* event) override {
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

private:
    TForm* form_;
};

// How long a grab that the window system refuses is tried for before the form says so, how
// often meanwhile, and how often a held grab is renewed and its window raised.
constexpr int kGrabWaitMs = 1000;
constexpr int kGrabRetryMs = 50;
constexpr int kGrabKeepMs = 250;

// The one form whose grab the program holds: a release by any other form must not end it.
TForm* grabHolder = nullptr;

long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool CanStack() {
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

} // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), icon_(std::make_unique<TIcon>()) {
    visible_ = false;
    parentFont_ = false;
    width_ = 320;
    height_ = 240;
    icon_->OnChange = [this] {
        QtCall();
        widget_->setWindowIcon(icon_->Empty() ? QIcon() : QIcon(QPixmap(icon_->Xpm())));
    };
    EnsureWidget();
    ApplyWindowFlags();
    ApplySizeConstraints();
}

TForm::~TForm() {
    if (grabHolder == this)
        grabHolder = nullptr;
    if (inputGrab_)
        vcl::screenlock::HoldWanted(this, false);
    DestroyComponents();
    if (Application)
        Application->FormDestroyed(this);
}

QWidget* TForm::CreateWidget() {
    auto* window = new FormWindow(this);
    // The client area; it goes into a scroll area only once the form scrolls.
    content_ = new QWidget(window);
    content_->setAutoFillBackground(true);
    vcl::WatchMouse(content_, this);
    return window;
}

void TForm::EnsureScrollArea() {
    if (scroll_)
        return;
    QtCall();
    scroll_ = new QScrollArea(widget_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setPalette(content_->palette());
    scroll_->setWidget(content_);
    ClientResized();
    scroll_->show();
}

QWidget* TForm::ClientWidget() const {
    EnsureWidget();
    return content_;
}

void TForm::MakeControls() const {
    if (controlsMade_)
        return;
    controlsMade_ = true;
    MakeChildWidgets(this);
    const_cast<TForm*>(this)->UpdateTabChain();
}

// Asked for from outside, the window comes with its controls.
void TForm::SyncWidget() const {
    MakeControls();
    TWinControl::SyncWidget();
}

void TForm::ApplyColor() {
    if (!widget_)
        return;
    QtCall();
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, vcl::ToQColor(color_));
    widget_->setPalette(palette);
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
    QtCall();
    widget_->setWindowTitle(ToQ(caption_));
}

void TForm::SetFormStyle(TFormStyle value) {
    if (value == formStyle_)
        return;
    formStyle_ = value;
    ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState value) {
    if (value == windowState_)
        return;
    windowState_ = value;
    if (visible_)
        ShowWindowNow();
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    ApplyWindowFlags();
    ApplyBypass();
    ApplyGeometry();
    UpdateScrollRange();
}

void TForm::SetBorderIcons(TBorderIcons value) {
    if (value == borderIcons_)
        return;
    borderIcons_ = value;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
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
    if (flags == widget_->windowFlags())
        return;
    QtCall();
    applying_ = true;
    widget_->setWindowFlags(flags); // hides a shown window
    applying_ = false;
    if (visible_)
        ShowWindowNow();
}

// A single or dialog border is not resizable: the client size is fixed.
void TForm::ApplySizeConstraints() {
    QSize minimum(0, 0), maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (Bordered() && borderStyle_ != bsSizeable && windowState_ == wsNormal)
        minimum = maximum = QSize(std::max(0, ClientWidth()), std::max(0, ClientHeight()));
    if (widget_->minimumSize() == minimum && widget_->maximumSize() == maximum)
        return;
    QtCall();
    widget_->setMinimumSize(minimum);
    widget_->setMaximumSize(maximum);
}

void TForm::ShowWindowNow() {
    MakeControls();
    if (!widget_->isVisible())
        Application->FormAboutToMap(this);
    QtCall();
    applying_ = true;
    ApplySizeConstraints();
    UpdateTabChain();
    if (!widget_->isVisible()) {
        ForgetStaleWindowState();
        SyncBypass();
    }
    const Qt::WindowStates bare =
        widget_->windowState() &
        ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (windowState_) {
    case wsMaximized:
        // Borderless and maximized covers the whole screen, panels included.
        if (Bordered()) {
            widget_->showMaximized();
        } else {
            widget_->showFullScreen();
            // No window manager sizes a window that bypasses it.
            if (bypassedWindow_) {
                const QRect screen = widget_->screen()->geometry();
                widget_->setGeometry(screen);
                vcl::x11::MoveResize(bypassedWindow_, screen.x(), screen.y(), screen.width(),
                                     screen.height());
            }
        }
        break;
    case wsMinimized:
        widget_->showMinimized();
        break;
    case wsNormal:
        widget_->setWindowState(bare);
        widget_->setGeometry(Bordered() ? left_ + vcl::kFrame : left_,
                             Bordered() ? top_ + vcl::kFrame + vcl::kCaption : top_,
                             std::max(0, ClientWidth()), std::max(0, ClientHeight()));
        widget_->show();
        break;
    }
    // Qt's xcb backend makes the window anew at the map when its stay-on-top hint has changed;
    // the new one is the window manager's, and maps again bypassing it.
    if (bypassedWindow_ && !remapping_ && NativeWindow() != bypassedWindow_) {
        widget_->hide();
        remapping_ = true;
        ShowWindowNow();
        remapping_ = false;
        return;
    }
    // The window made visible last is in front, also among stay-on-top windows.
    if (CanStack())
        widget_->raise();
    Activate();
    // The window system still has the focus on this window from before it was hidden (the
    // offscreen platform never takes it away), so no activation comes: take it up again.
    if (QGuiApplication::focusWindow() == widget_->windowHandle() &&
        QApplication::activeWindow() != widget_)
        QApplication::setActiveWindow(widget_);
    static long serial = 0;
    shownSerial_ = ++serial;
    applying_ = false;
    vcl::RefreshPointer();
    ClientResized();
    // A form shown without an active control gives the focus to its first tab stop.
    if (!activeControl_)
        activeControl_ = FirstTabControl();
    FocusActiveControl();
    StartInputGrab();
}

namespace {
TWinControl* FirstTabStop(const TWinControl* container) {
    std::vector<TWinControl*> children;
    for (int i = 0; i < container->ControlCount(); ++i)
        if (auto* win = dynamic_cast<TWinControl*>(container->Controls(i)))
            children.push_back(win);
    std::stable_sort(children.begin(), children.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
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
        QtCall();
        next->widget_->activateWindow();
    }
}

void TForm::ApplyVisible() {
    if (!widget_)
        return;
    if (visible_) {
        ShowWindowNow();
    } else {
        QtCall();
        widget_->hide();
        DropInputGrab();
        ActivateNextForm();
    }
    Application->FormVisibilityChanged();
}

void TForm::ApplyGeometry() {
    if (!widget_ || windowState_ != wsNormal)
        return;
    QtCall();
    ApplySizeConstraints();
    widget_->setGeometry(Bordered() ? left_ + vcl::kFrame : left_,
                         Bordered() ? top_ + vcl::kFrame + vcl::kCaption : top_,
                         std::max(0, ClientWidth()), std::max(0, ClientHeight()));
    ClientResized();
}

void TForm::ApplyPosition() {
    ApplyGeometry();
}

void TForm::WindowMoved() {
    if (applying_ || !visible_ || windowState_ != wsNormal ||
        (widget_->windowState() &
         (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // The user moved (or resized) the window: the component follows, so that setting the
    // old place again moves it back.
    const QRect client = widget_->geometry();
    left_ = client.x() - (Bordered() ? vcl::kFrame : 0);
    top_ = client.y() - (Bordered() ? vcl::kFrame + vcl::kCaption : 0);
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
    if (state & Qt::WindowMinimized)
        windowState_ = wsMinimized;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        windowState_ = wsMaximized;
    else
        windowState_ = wsNormal;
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

bool TForm::Scrolls() const {
    return autoScroll_ && borderStyle_ == bsSizeable;
}

void TForm::SetAutoScroll(bool value) {
    if (value == autoScroll_)
        return;
    autoScroll_ = value;
    UpdateScrollRange();
}

void TForm::ChildBoundsChanged() {
    if (Scrolls())
        UpdateScrollRange();
}

void TForm::UpdateScrollRange() {
    if (!widget_ || (!scroll_ && !Scrolls()))
        return;
    EnsureScrollArea();
    QtCall();
    if (!Scrolls()) {
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content_->setMinimumSize(0, 0);
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll_, &relayout);
        return;
    }
    // Scroll bars appear when controls reach beyond the client area.
    int right = 0, bottom = 0;
    for (TControl* control : controls_) {
        if (!control->Visible())
            continue;
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_->setMinimumSize(right, bottom);
    // The scroll area lays out again on a layout request of its own.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &relayout);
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
    QtCall();
    // Takes effect now in the active window, otherwise when the window becomes active.
    activeControl_->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::FocusMovedTo(TWinControl* control) {
    activeControl_ = control;
}

void TForm::WindowActivated() {
    if (activeControl_ && !activeControl_->Focused())
        FocusActiveControl();
}

bool TForm::CanClose() {
    bool canClose = true;
    if (OnCloseQuery) {
        ++vcl::eventCount;
        try {
            OnCloseQuery(this, canClose);
        } catch (const std::exception& e) {
            Application->HandleException(this, e);
            canClose = false;
        }
    }
    return canClose;
}

bool TForm::CloseRequested() {
    if (!CanClose())
        return false;
    visible_ = false; // Qt hides the window
    DropInputGrab();
    Application->FormVisibilityChanged();
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        QTimer::singleShot(0, widget_, [this] { ActivateNextForm(); });
    return true;
}

void TForm::Close() {
    if (!CanClose())
        return;
    if (visible_) {
        visible_ = false;
        QtCall();
        widget_->hide();
        DropInputGrab();
        ActivateNextForm();
        Application->FormVisibilityChanged();
    }
    if (Application->MainForm() == this)
        Application->Terminate();
}

// ---- Holding the keyboard and the pointer ---------------------------------------------------

// On X11 a window that the window manager handles stays below every window that bypasses it
// (menus, notifications, another program's full-screen window): a borderless grabbing form
// bypasses the window manager too, so that raising it puts it above them all. Not under
// Xwayland, where the hold keeps nothing of the desktop out and a compositor's window manager
// may not follow a window that it saw mapped change to bypassing it (weston 10 aborts).
bool TForm::BypassesWindowManager() const {
    return inputGrab_ && !Bordered() && OnX11() && vcl::screenlock::HoldReachesEverything();
}

// Qt's own bypass flag makes it create the window anew, which races with the window manager's
// release of the old one; the layer sets the window's override-redirect attribute itself, while
// the window is unmapped, and Qt goes on as for any other window.
void TForm::ApplyBypass() {
    if (BypassesWindowManager() == (bypassedWindow_ != 0))
        return;
    if (!widget_->isVisible()) {
        SyncBypass(); // now or at the next show
        return;
    }
    QtCall();
    applying_ = true;
    widget_->hide();
    applying_ = false;
    ShowWindowNow();
}

// Before a hidden window maps again. Qt adds the states it wants to the _NET_WM_STATE that it
// finds on the window and removes none, and a window manager clears that property only when it
// has withdrawn the window: shown again before then (hidden and shown in one handler, or on a
// busy machine), the window would get back a full-screen or maximized state from before it was
// hidden. So the window manager's withdrawal is waited for, and what it left is forgotten.
void TForm::ForgetStaleWindowState() {
    // A window not made yet has nothing stale on it; making it here, ahead of Qt's show, puts
    // a window shown for the first time off its place.
    QWindow* window = widget_->windowHandle();
    if (!window || !window->handle())
        return;
    vcl::x11::AwaitRelease(window->winId());
    vcl::x11::ForgetWindowState(window->winId());
}

// Before the window maps: its override-redirect attribute as the form wants it.
void TForm::SyncBypass() {
    const bool wanted = BypassesWindowManager();
    if (!wanted && !bypassedWindow_)
        return;
    const WId window = NativeWindow();
    if (wanted && bypassedWindow_ != window) {
        // Until the window manager has let go of the window, it may still unmap it.
        vcl::x11::AwaitRelease(window);
        vcl::x11::SetOverrideRedirect(window, true);
        bypassedWindow_ = window;
    } else if (!wanted && bypassedWindow_) {
        if (bypassedWindow_ == window) {
            vcl::x11::SetOverrideRedirect(window, false);
            // Qt wrote its states there with no window manager to clear them, and adds to what
            // it finds at the next show: a full-screen state would stay.
            vcl::x11::ForgetWindowState(window);
        }
        bypassedWindow_ = 0;
    }
}

// The X window now: Qt's xcb backend makes a new one when the stay-on-top hint changes, which
// QWidget::winId does not follow.
unsigned long long TForm::NativeWindow() const {
    widget_->winId(); // created if need be
    QWindow* window = widget_->windowHandle();
    return window && window->handle() ? window->winId() : 0;
}

// Qt asks the window manager to activate a window, which one that bypasses it never is.
void TForm::Activate() {
    if (bypassedWindow_)
        vcl::x11::Focus(bypassedWindow_);
    else
        widget_->activateWindow();
}

void TForm::SetInputGrab(bool value) {
    if (value == inputGrab_)
        return;
    QtCall();
    inputGrab_ = value;
    vcl::screenlock::HoldWanted(this, value);
    if (value) {
        ApplyBypass(); // a visible window shows again, and asks for the grab as it does
        StartInputGrab();
    } else {
        DropInputGrab();
        ApplyBypass();
    }
}

// On a request, and at every show while requested (mapping the window again ends its grab).
void TForm::StartInputGrab() {
    if (!inputGrab_ || !visible_)
        return;
    if (!grabTimer_) {
        grabTimer_ = new QTimer(widget_);
        grabTimer_->setSingleShot(true);
        QObject::connect(grabTimer_, &QTimer::timeout, widget_, [this] { KeepInputGrab(); });
    }
    grabDeadline_ = SteadyMs() + kGrabWaitMs;
    if (grabState_ == igsNone)
        grabState_ = vcl::screenlock::HoldReachesEverything() ? igsTrying : igsFailed;
    // The first try right away; the window may not be viewable yet, the timer tries again.
    grabTimer_->start(0);
}

// The grab's timer: tries to get it, renews it (a popup menu of the program takes it over and
// drops it when it closes), and keeps the window above the others and active.
void TForm::KeepInputGrab() {
    if (!inputGrab_ || !visible_)
        return;
    if (QApplication::activePopupWidget()) {
        grabTimer_->start(kGrabRetryMs); // the popup holds the grab until it closes
        return;
    }
    QWindow* window = widget_->windowHandle();
    bool had = false;
    if (vcl::grabOverride >= 0) {
        had = vcl::grabOverride == 1;
    } else if (window && widget_->isVisible()) {
        // Both are asked for each time: whatever can be had is held.
        const bool keyboard = window->setKeyboardGrabEnabled(true);
        const bool pointer = window->setMouseGrabEnabled(true);
        had = keyboard && pointer;
    }
    if (had) {
        grabHolder = this;
        if (CanStack())
            widget_->raise();
        if (window && QGuiApplication::focusWindow() != window)
            Activate();
        SetGrabState(igsHeld, true);
        grabTimer_->start(kGrabKeepMs);
        return;
    }
    if (grabState_ == igsHeld) { // lost, and another client took it meanwhile
        grabDeadline_ = SteadyMs() + kGrabWaitMs;
        SetGrabState(igsTrying, true);
    }
    if (SteadyMs() < grabDeadline_) {
        grabTimer_->start(kGrabRetryMs);
    } else {
        SetGrabState(igsFailed, true);
        grabTimer_->start(kGrabKeepMs); // had later, it still locks
    }
}

void TForm::DropInputGrab() {
    if (grabTimer_)
        grabTimer_->stop();
    if (grabHolder == this) {
        grabHolder = nullptr;
        if (QWindow* window = widget_->windowHandle(); window && vcl::grabOverride < 0) {
            window->setKeyboardGrabEnabled(false);
            window->setMouseGrabEnabled(false);
        }
    }
    grabState_ = igsNone;
    if (inputGrab_ && !visible_) {
        // Hidden: the hold is over, and the window goes back to the window manager.
        inputGrab_ = false;
        vcl::screenlock::HoldWanted(this, false);
        SyncBypass();
    }
}

void TForm::SetGrabState(TInputGrabState state, bool notify) {
    // Where the window system keeps parts of the desktop out of any hold, a hold had is none.
    if (state == igsHeld && !vcl::screenlock::HoldReachesEverything())
        state = igsFailed;
    if (state == grabState_)
        return;
    grabState_ = state;
    if (notify)
        DispatchEvent(OnInputGrabChange, this);
}

void TForm::DoCreate() {
    DispatchEvent(OnCreate, this);
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    DestroyForms();
}

void TApplication::Initialize() {
    if (!QCoreApplication::instance()) {
        // The program takes no command line.
        static int argc = 1;
        static char name[] = "morivan";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QApplication::setQuitOnLastWindowClosed(false);
    QFont::insertSubstitution(QString::fromUtf8(kDefaultFontName), QStringLiteral("IPAPGothic"));
    QApplication::setStyle(vcl::CreateStyle());
    QApplication::setFont(vcl::ToQFont(TFont()));
    // The form's ActiveControl follows the focus that the user moves.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (vcl::focusTrackingPaused > 0)
            return;
        TControl* control = vcl::ControlAt(now);
        auto* win = dynamic_cast<TWinControl*>(control);
        TForm* form = vcl::ParentForm(control);
        if (win && form && win != form)
            form->FocusMovedTo(win);
    });
}

void TApplication::SetTitle(const String& value) {
    title_ = value;
}

void TApplication::FormCreated(TForm* form) {
    forms_.push_back(form);
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::Run() {
    Initialize();
    if (!mainForm_)
        return;
    mainForm_->Show();
    if (terminated_)
        return;
    QApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TApplication::FormVisibilityChanged() {
    if (visibilityChanged_)
        return;
    visibilityChanged_ = true;
    // Changes outside any handler (the first show, the close box) and those made by
    // OnFormVisibilityChange itself are told at the next turn of the event loop.
    if ((handlerDepth == 0 || notifyingVisibility_) && QCoreApplication::instance())
        QTimer::singleShot(0, qApp, [this] { NotifyFormVisibility(); });
}

void TApplication::NotifyFormVisibility() {
    if (!visibilityChanged_ || notifyingVisibility_)
        return;
    visibilityChanged_ = false;
    notifyingVisibility_ = true;
    DispatchEvent(OnFormVisibilityChange, this);
    notifyingVisibility_ = false;
}

// A window that is to hold the input bypasses the window manager from its first map: mapped as
// the window manager's and then again bypassing it, it would leave the screen open in between.
void TApplication::FormAboutToMap(TForm* form) {
    if (notifyingMapping_ || !OnFormMapping)
        return;
    notifyingMapping_ = true;
    DispatchEvent(OnFormMapping, form);
    notifyingMapping_ = false;
}

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    String message = E.what();
    if (OnException) {
        try {
            OnException(Sender, E);
            return;
        } catch (const std::exception& inner) {
            message = inner.what();
        } catch (...) {
            return;
        }
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s.\n", title_.c_str(), message.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, ToQ(title_), ToQ(message + "."), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void TApplication::DestroyForms() {
    const std::vector<TForm*> forms = forms_;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        delete *it;
    forms_.clear();
    mainForm_ = nullptr;
    terminated_ = false;
}
