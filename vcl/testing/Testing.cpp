#include "vcl/testing/Testing.h"
#include "vcl/Internal.h"
#include "vcl/Widgets.h"
#include "vcl/testing/Seam.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace vcltest {

// The loop body runs before the time is checked, so ms = 0 still gives one full pass. A larger ms
// keeps the loop turning for at least that long, even when nothing is pending.
void ProcessEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents can leave deleteLater requests pending when it is called outside a running
        // event loop, so they are delivered explicitly; otherwise closed menus and freed widgets
        // would linger and still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < ms);
}

// The condition is tested before any event is handled, so one that already holds returns true at
// once. At the timeout it is asked a last time, and that answer is the result. Unlike
// ProcessEvents, this does not flush deferred deletes itself.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() >= timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

namespace {

// Sends a mouse event the way the window system delivers it: to the top-level window, which
// routes it to the widget under the pointer (popups, grabs and context menus included).
void SendMouse(QWidget* target, QPoint local, QEvent::Type type, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QWidget* window = target->window();
    const QPoint global = target->mapToGlobal(local);
    QWindow* handle = window->windowHandle();
    if (handle && window->isVisible()) {
        // The receiver is the window, so the local position must be in window coordinates; a
        // widget at (10, 20) in its window clicked at (5, 5) gives (15, 25).
        const QPoint inWindow = target->mapTo(window, local);
        QMouseEvent event(type, QPointF(inWindow), QPointF(inWindow), QPointF(global), button,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    } else {
        // Without a visible native window there is nothing to route the event, so the widget gets
        // it directly in its own coordinates. Popups and grabs then play no part in choosing the
        // receiver.
        QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

// The move comes first so that the widget under the pointer is up to date before the press. The
// last argument is the set of buttons held after the event: the press includes the button, the
// release no longer does.
void ClickWidget(QWidget* target, QPoint local, Qt::MouseButton button) {
    SendMouse(target, local, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    SendMouse(target, local, QEvent::MouseButtonPress, button, button);
    SendMouse(target, local, QEvent::MouseButtonRelease, button, Qt::NoButton);
    ProcessEvents();
}

// Picks the widget that real typing would reach. For a null control that is the focus widget, else
// the active window, and the result is null when there is neither. Otherwise the control is given
// the focus first, which is a lasting side effect.
QWidget* KeyTarget(TWinControl* control) {
    if (!control) {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : QApplication::activeWindow();
    }
    QWidget* widget = control->Widget();
    widget->setFocus(Qt::OtherFocusReason);
    QWidget* focus = QApplication::focusWidget();
    // A composite control may pass the focus to an inner widget, which then must get the keys. If
    // the focus was not taken, for example because the window is not active, the control's own
    // widget is used.
    if (focus && (focus == widget || widget->isAncestorOf(focus)))
        return focus;
    return widget;
}

// Goes straight to the widget, not through its window as mouse events do, so Qt's shortcut lookup
// for window system keys is not involved. No events are processed here; callers decide whether to
// run ProcessEvents afterwards.
void SendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

void Click(TControl* control) {
    QWidget* widget = control->Widget();
    ClickWidget(widget, widget->rect().center(), Qt::LeftButton);
}

void ClickAt(TControl* control, int x, int y) {
    ClickWidget(control->Widget(), QPoint(x, y), Qt::LeftButton);
}

void RightClick(TControl* control) {
    QWidget* widget = control->Widget();
    ClickWidget(widget, widget->rect().center(), Qt::RightButton);
}

// Null means either that no popup is open or that the open one does not belong to a TPopupMenu, as
// with the editors' built-in context menus.
TPopupMenu* OpenPopup() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? vcl::PopupOf(popup) : nullptr;
}

// Works on the innermost open popup: an item that is not directly in that menu is silently
// ignored, so a submenu has to be open before its items can be chosen.
void ChooseItem(TMenuItem* item) {
    QAction* action = vcl::ActionOf(item);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!action || !menu || !menu->actions().contains(action))
        return;
    const QPoint at = menu->actionGeometry(action).center();
    // The move makes the action under the pointer the current one, and the release triggers it, as
    // with a real click. Sending just a press and release could miss that selection step.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), menu->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), menu->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), menu->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &release);
    ProcessEvents();
}

void SendKeys(TWinControl* control, const String& text) {
    QWidget* const target = KeyTarget(control);
    const QString chars = vcl::ToQ(text);
    const QList<uint> codePoints = chars.toUcs4();
    for (uint codePoint : codePoints) {
        const char32_t c = char32_t(codePoint);
        const QString one = QString::fromUcs4(&c, 1);
        int key = Qt::Key_unknown;
        // "\r" is the Enter key; "\n" a line feed, as xdotool types it on X11.
        if (codePoint == '\r')
            key = Qt::Key_Return;
        else if (codePoint == '\n')
            key = 0x0a;
        else if (codePoint < 0x80 && codePoint >= 0x20)
            key = QChar(char16_t(codePoint)).toUpper().unicode();
        SendKey(target, key, one, Qt::NoModifier);
    }
}

void TypeText(TWinControl* control, const String& text) {
    SendKeys(control, text);
    ProcessEvents();
}

namespace {
QMenu* OpenContextMenuOf(TWinControl* control) {
    QWidget* target = KeyTarget(control);
    QWidget* receiver = target;
    // A scroll area receives its context menu events through its viewport, so the event is sent
    // there and positioned in the viewport's coordinates.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
        receiver = area->viewport();
    const QPoint at = receiver->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
    QCoreApplication::sendEvent(receiver, &event);
    ProcessEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Hands back just menus that Qt built itself. If the control opened a TPopupMenu instead, the
    // result is null and that popup stays open.
    return menu && !vcl::PopupOf(menu) ? menu : nullptr;
}
} // namespace

// Replaces the clipboard's content and does not restore it. The menu way pastes nothing when the
// control shows no built-in menu or its paste entry is disabled.
void Paste(TWinControl* control, const String& text, PasteWay way) {
    QGuiApplication::clipboard()->setText(vcl::ToQ(text));
    switch (way) {
    case PasteCtrlV:
        // 0x16 is the control character that Ctrl+V produces as key text.
        SendKey(KeyTarget(control), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        break;
    case PasteShiftInsert:
        SendKey(KeyTarget(control), Qt::Key_Insert, QString(), Qt::ShiftModifier);
        break;
    case PasteFromMenu:
        if (QMenu* menu = OpenContextMenuOf(control)) {
            // Line edits and text edits translate their paste entry in different contexts, so both
            // spellings are tried. The comparison is by prefix because Qt appends the shortcut
            // after a tab, as in "&Paste\tCtrl+V".
            const QString paste = QLineEdit::tr("&Paste");
            const QString pasteInMemo = QCoreApplication::translate("QWidgetTextControl", "&Paste");
            for (QAction* action : menu->actions())
                if (action->isEnabled() &&
                    (action->text().startsWith(paste) || action->text().startsWith(pasteInMemo)))
                    action->trigger();
            menu->close();
        }
        break;
    }
    ProcessEvents();
}

// Separators appear as empty strings, and texts keep their '&' marks and any shortcut part. The
// texts are copied before the menu closes, since the ProcessEvents that follows may delete it.
std::vector<String> ContextMenu(TWinControl* control) {
    std::vector<String> texts;
    QMenu* menu = OpenContextMenuOf(control);
    if (!menu)
        return texts;
    for (QAction* action : menu->actions())
        texts.push_back(vcl::FromQ(action->text()));
    menu->close();
    ProcessEvents();
    return texts;
}

// Looks for one pixel of exactly the active highlight colour in a rendering of the memo. A
// selection drawn in a different inactive colour is therefore not seen.
bool ShowsSelection(TMemo* memo) {
    QWidget* widget = memo->Widget();
    const QImage image = widget->grab().toImage();
    const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == highlight)
                return true;
    return false;
}

void SelectAll(TMemo* memo) {
    static_cast<QTextEdit*>(memo->Widget())->selectAll();
    ProcessEvents();
}

int FirstLineInView(TMemo* memo) {
    auto* editor = static_cast<vcl::MemoWidget*>(memo->Widget());
    return editor->verticalScrollBar()->value() / std::max(1, editor->lineHeight);
}

void PressKey(TWinControl* control, Key key, bool shift) {
    int qtKey = 0;
    QString text;
    switch (key) {
    case KeyEnter:
        qtKey = Qt::Key_Return;
        text = QStringLiteral("\r");
        break;
    case KeyEscape:
        qtKey = Qt::Key_Escape;
        text = QString(QChar(0x1b));
        break;
    case KeyTab:
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, still with the Shift modifier set
        // below.
        qtKey = shift ? Qt::Key_Backtab : Qt::Key_Tab;
        text = QStringLiteral("\t");
        break;
    case KeyBackspace:
        qtKey = Qt::Key_Backspace;
        text = QString(QChar(0x08));
        break;
    case KeyDelete:
        qtKey = Qt::Key_Delete;
        text = QString(QChar(0x7f));
        break;
    case KeyLeft:
        qtKey = Qt::Key_Left;
        break;
    case KeyRight:
        qtKey = Qt::Key_Right;
        break;
    case KeyUp:
        qtKey = Qt::Key_Up;
        break;
    case KeyDown:
        qtKey = Qt::Key_Down;
        break;
    case KeyHome:
        qtKey = Qt::Key_Home;
        break;
    case KeyEnd:
        qtKey = Qt::Key_End;
        break;
    case KeySpace:
        qtKey = Qt::Key_Space;
        text = QStringLiteral(" ");
        break;
    }
    SendKey(KeyTarget(control), qtKey, text, shift ? Qt::ShiftModifier : Qt::NoModifier);
    ProcessEvents();
}

void RequestClose(TForm* form) {
    QWidget* window = form->Widget();
    if (QWindow* handle = window->windowHandle(); handle && window->isVisible()) {
        handle->close(); // as the window manager's close request
    } else {
        // A hidden form has no window on screen to take the request, but closing the widget still
        // sends it a close event.
        window->close();
    }
    ProcessEvents();
}

bool IsShowing(TControl* control) {
    return control->Widget()->isVisible();
}

String DisplayedText(TEdit* edit) {
    edit->Text(); // typed characters that wait first
    // displayText is what the field shows, so a password field yields its mask characters, not the
    // typed text.
    return vcl::FromQ(static_cast<QLineEdit*>(edit->Widget())->displayText());
}

bool HasFocus(TWinControl* control) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* widget = control->Widget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

bool IsActiveWindow(TForm* form) {
    return QApplication::activeWindow() == form->Widget();
}

TControl* FocusedControl() {
    return vcl::ControlAt(QApplication::focusWidget());
}

// The widget's geometry excludes the frame, so the outer left edge lies kFrame further left unless
// the form has no border. ScreenTop also subtracts the caption height; ClientGeometry returns the
// unadjusted values.
int ScreenLeft(TForm* form) {
    QWidget* w = form->Widget();
    return w->geometry().x() - (form->BorderStyle() == bsNone ? 0 : vcl::kFrame);
}

int ScreenTop(TForm* form) {
    QWidget* w = form->Widget();
    return w->geometry().y() - (form->BorderStyle() == bsNone ? 0 : vcl::kFrame + vcl::kCaption);
}

bool IsMaximized(TForm* form) {
    // Full screen counts as maximized here.
    return form->Widget()->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

bool IsMinimized(TForm* form) {
    return form->Widget()->windowState() & Qt::WindowMinimized;
}

bool IsStayOnTop(TForm* form) {
    return form->Widget()->windowFlags() & Qt::WindowStaysOnTopHint;
}

bool IsFrameless(TForm* form) {
    return form->Widget()->windowFlags() & Qt::FramelessWindowHint;
}

unsigned PixelAt(TControl* control, int x, int y) {
    // What the window shows there, whatever lies above or below the control.
    QWidget* widget = control->Widget();
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(x, y));
    const QImage image = window->grab(QRect(at, QSize(1, 1))).toImage();
    if (image.isNull())
        return 0;
    // The mask drops the alpha byte and leaves 0xRRGGBB, so pure red is 0xFF0000. A failed grab
    // returns 0, which cannot be told from black.
    return image.pixel(0, 0) & 0xFFFFFF;
}

Rect ClientGeometry(TForm* form) {
    const QRect g = form->Widget()->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

Rect ScreenGeometry() {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

bool ShowsScrollBars(TForm* form) {
    // Pending layout work may still show or hide scroll bars, so it is finished before looking.
    // The search covers nested children too, not just the form's own bars.
    ProcessEvents();
    for (QScrollBar* bar : form->Widget()->findChildren<QScrollBar*>())
        if (bar->isVisible())
            return true;
    return false;
}

String ToolTip(TControl* control) {
    return vcl::FromQ(control->Widget()->toolTip());
}

bool PointerHidden() {
    // Considers just the application-wide override cursor; a blank cursor set on a single widget
    // does not count.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BlankCursor;
}

// The maximum is how far the view can scroll, not the text height, so it is 0 when everything
// fits.
int MemoScrollRange(TMemo* memo) {
    auto* area = qobject_cast<QAbstractScrollArea*>(memo->Widget());
    return area ? area->verticalScrollBar()->maximum() : 0;
}

int DarkPixels(TControl* control) {
    QWidget* widget = control->Widget();
    QWidget* window = widget->window();
    const QImage image =
        window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                ++dark;
    return dark;
}

// The event filter behind QtWatch, holding the recorded events in order together with the widget
// count and cursor flash time taken at the start.
struct QtWatch::Impl : QObject {
    std::vector<String> seen;
    qsizetype widgets = 0;
    int flashTime = 0;

    // Selects events that signal a changed state or a redraw. Input and timer events are left out,
    // as they alone change nothing. Paint and UpdateRequest are recorded too, and Changes decides
    // whether to report them.
    static bool IsChange(QEvent::Type type) {
        switch (type) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::EnabledChange:
        case QEvent::ReadOnlyChange:
        case QEvent::ToolTipChange:
        case QEvent::StyleChange:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::WindowStateChange:
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
        case QEvent::ActionRemoved:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::LayoutRequest:
        case QEvent::CursorChange:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            return true;
        default:
            return false;
        }
    }

    // Uses the nearest object name going up the parents, and adds the class when the widget itself
    // is unnamed: an unnamed QScrollBar inside "Memo1" becomes "Memo1/QScrollBar".
    static String Describe(const QWidget* widget) {
        QString name;
        for (const QWidget* w = widget; w && name.isEmpty(); w = w->parentWidget())
            name = w->objectName();
        if (widget->objectName().isEmpty())
            name += QLatin1Char('/') + QLatin1String(widget->metaObject()->className());
        return vcl::FromQ(name);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (object->isWidgetType() && IsChange(event->type())) {
            const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
            // The event name must stay last, after a space, because Changes recognises repaints by
            // that ending.
            seen.push_back(Describe(static_cast<QWidget*>(object)) + " " + (type ? type : "?"));
        }
        // False lets the event continue to its receiver, so watching does not alter behaviour.
        return false;
    }
};

// The order matters: blinking is switched off first because each blink repaints, then pending
// events are drained, then widgets are counted. The filter goes in last, so none of this settling
// is recorded.
QtWatch::QtWatch() : impl_(std::make_unique<Impl>()) {
    impl_->flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    ProcessEvents();
    impl_->widgets = QApplication::allWidgets().size();
    QCoreApplication::instance()->installEventFilter(impl_.get());
}

QtWatch::~QtWatch() {
    QCoreApplication::instance()->removeEventFilter(impl_.get());
    QApplication::setCursorFlashTime(impl_->flashTime);
}

// The record is not cleared, so a second call returns the earlier changes again. The widget entry
// compares totals: one widget created and another destroyed cancel out.
std::vector<String> QtWatch::Changes(bool repaints) {
    ProcessEvents();
    std::vector<String> changes;
    const qsizetype widgets = QApplication::allWidgets().size();
    if (widgets != impl_->widgets)
        changes.push_back("widgets: " + std::to_string(impl_->widgets) + " -> " +
                          std::to_string(widgets));
    for (const String& change : impl_->seen) {
        const bool repaint = change.ends_with(" Paint") || change.ends_with(" UpdateRequest");
        if (repaints || !repaint)
            changes.push_back(change);
    }
    return changes;
}

long EventCount() {
    return vcl::seam::EventCount();
}

int CursorDisplayCount() {
    return vcl::CursorCount();
}
void ResetCursorDisplayCount() {
    vcl::ResetCursorCount();
}
int BeepCount() {
    return vcl::BeepCount();
}

void SetGrabsGranted(bool granted) {
    vcl::seam::SetGrabAnswer(granted ? 1 : 0);
}
void UsePlatformGrabs() {
    vcl::seam::SetGrabAnswer(-1);
}

bool HoldPeriod() {
    return vcl::seam::HoldPeriod();
}

int CoverCount() {
    return vcl::seam::CoverCount();
}

void SetCaretRestAfter(int ms) {
    vcl::seam::SetCaretRestAfter(ms);
}

// The form must already have a native window. The three state flags are cleared first, so a state
// that is neither minimized nor maximized restores the window, also from full screen.
void WindowManagerSetsState(TForm* form, TWindowState state) {
    // On the window: the platform reports the change back as the window system's own.
    QWindow* window = form->Widget()->windowHandle();
    Qt::WindowStates states = window->windowStates() &
                              ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == wsMinimized)
        states |= Qt::WindowMinimized;
    else if (state == wsMaximized)
        states |= Qt::WindowMaximized;
    window->setWindowStates(states);
    ProcessEvents();
}

} // namespace vcltest
