#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

using vcl::QtCall;
using vcl::ToQ;

TApplication* Application = new TApplication(); // lives as long as the program

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    ++vcl::eventCount;
    try {
        handler(sender);
    } catch (const std::exception& e) {
        Application->HandleException(sender, e);
    } catch (...) {
        Application->HandleException(sender, Exception("不明なエラーが発生しました"));
    }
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
    DestroyComponents();
    if (Application)
        Application->FormDestroyed(this);
}

QWidget* TForm::CreateWidget() {
    auto* window = new FormWindow(this);
    scroll_ = new QScrollArea(window);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setAutoFillBackground(true);
    scroll_->setWidget(content_);
    vcl::WatchMouse(content_, this);
    return window;
}

QWidget* TForm::ClientWidget() const {
    EnsureWidget();
    return content_;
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
    QtCall();
    applying_ = true;
    ApplySizeConstraints();
    UpdateTabChain();
    const Qt::WindowStates bare =
        widget_->windowState() &
        ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (windowState_) {
    case wsMaximized:
        // Borderless and maximized covers the whole screen, panels included.
        if (Bordered())
            widget_->showMaximized();
        else
            widget_->showFullScreen();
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
    // The window made visible last is in front, also among stay-on-top windows.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) // it cannot stack
        widget_->raise();
    widget_->activateWindow();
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
        ActivateNextForm();
    }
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

void TForm::ClientResized() {
    if (!scroll_)
        return;
    scroll_->setGeometry(widget_->rect());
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
    if (!scroll_)
        return;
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
        ActivateNextForm();
    }
    if (Application->MainForm() == this)
        Application->Terminate();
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
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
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
