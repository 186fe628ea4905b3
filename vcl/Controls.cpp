/*
 * Carries a control's state into its Qt widget and brings the user's input back to the control. A
 * setter stores the value and passes bits to Changed(), which applies them at once or, inside a
 * handler, leaves them in waiting_ for ApplyRecordedControls(). CatchUp() applies what still waits
 * when a widget is shown or asked for. MakeWidget() builds a widget late and runs the same Apply
 * functions over the whole state, so it ends up like one that followed each change. Events find
 * their control through vcl::ControlOf(), so a widget is registered as it is made and unregistered
 * before it is deleted.
 */
#include "vcl/Controls.h"
#include "vcl/Application.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using vcl::ToQ;

// Holds no state: the control is looked up for each event, and the press a click begins with is
// kept in the layer's pressedControl. One instance can therefore serve all widgets.
class ControlFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override;
};

namespace {

// A top-level widget has no QWindow until its native window is created, so a null handle counts as
// not exposed.
bool WindowExposed(const QWidget* widget) {
    const QWindow* window = widget->window()->windowHandle();
    return window && window->isExposed();
}

} // namespace

// Mouse handling shared by all controls: clicks of controls that are not buttons, right
// clicks that open the popup menu, and no input at all for a disabled control. A font or a
// text that waits reaches the widget as it is polished, a size that waits as it shows.
bool ControlFilter::eventFilter(QObject* object, QEvent* event) {
    TControl* control = vcl::ControlOf(object);
    if (!control)
        return false;
    auto* widget = static_cast<QWidget*>(object);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        // A scrolling widget's viewport is registered to the same control, but its own polish and
        // show must not catch the control up.
        if (object == control->widget_) {
            // A memo's editor lays out its text that waits itself, after this.
            unsigned what = TControl::kWaitingFont;
            // A size is measured for the first painting, as the window is exposed (or when it
            // is read): a window's first map then waits for no font.
            if (event->type() == QEvent::Show)
                what = TControl::kWaiting & ~TControl::kWaitingText &
                       (WindowExposed(widget) ? ~0u : ~unsigned(TControl::kWaitingSize));
            // In numbers, polish passes 1 (the font). Show passes 15 & ~8 = 7 in an exposed window
            // (font, size, geometry) and 7 & ~2 = 5 in one not yet exposed. Recorded bits are in
            // none of these, so they stay for the handler's end.
            control->CatchUp(what);
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        vcl::CaretInput();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (event->type() != QEvent::MouseButtonRelease)
            vcl::CaretInput();
        // Accepted and filtered out, so that the event reaches neither the disabled widget nor its
        // parent.
        if (!widget->isEnabled()) {
            event->accept();
            return true;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || qobject_cast<QAbstractButton*>(object))
            return false;
        // A reference to the layer's single slot. A click needs its press and its release on the
        // same control: a release that arrives at another one matches nothing, and the next left
        // press overwrites the slot.
        TControl*& pressed = vcl::TheLayer().pressedControl;
        if (event->type() == QEvent::MouseButtonPress) {
            pressed = control;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt sends press, release, double click, release. The first release has run the click
            // already, and the last one finds the slot empty.
            pressed = nullptr; // a double click is one click
        } else if (pressed == control) {
            // Emptied before UserClick(), so that whatever the handler starts finds no press
            // pending. A release outside the widget's rectangle empties it too, without a click.
            pressed = nullptr;
            if (widget->rect().contains(mouse->position().toPoint()))
                control->UserClick();
        }
        return false;
    }
    case QEvent::ContextMenu: {
        if (!widget->isEnabled())
            return true;
        TPopupMenu* menu = control->PopupMenu();
        if (menu && menu->AutoPopup()) {
            const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
            menu->Popup(at.x(), at.y());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

namespace {

ControlFilter* Filter() {
    // Made on first use and not deleted, so that widgets destroyed late in the program still have
    // a live filter.
    static ControlFilter* filter = new ControlFilter;
    return filter;
}

// The first windowed control's widget in the stacking order of the parent's client widget.
QWidget* LowestWindowed(QWidget* client, QWidget* except) {
    if (!client)
        return nullptr;
    // Qt keeps a widget's children in stacking order, the lowest first, so the first match is the
    // lowest. The widget being placed is left out, as it cannot be stacked under itself.
    for (QObject* child : client->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == except)
            continue;
        TControl* c = vcl::ControlOf(w);
        if (c && dynamic_cast<TWinControl*>(c))
            return w;
    }
    return nullptr;
}

} // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {
    // The control owns the font, so the captured pointer is good for as long as the font can call
    // it.
    font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    if (vcl::TheLayer().pressedControl == this)
        vcl::TheLayer().pressedControl = nullptr;
    // Overwritten with nullptr rather than erased: ApplyRecordedControls() may be walking one of
    // these lists, and it skips null entries.
    if (waiting_ & kListed) {
        vcl::Recording& recording = vcl::TheRecording();
        for (auto* list : {&recording.controls, &recording.applying})
            std::replace(list->begin(), list->end(), this, static_cast<TControl*>(nullptr));
    }
    if (parent_) {
        // WindowOf() and CountInContainers() climb through parent_, so both run before it is
        // cleared. Without the count taken back, the containers would go on believing that
        // something inside them waits.
        if (TWinControl* window = WindowOf(); window && window->FocusKept() == this)
            window->KeepFocus(nullptr);
        if (const int waiting = WaitingHere())
            CountInContainers(-waiting);
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
    }
    if (widget_) {
        QWidget* widget = widget_;
        // Cleared before the deletion, so that HasWidget() and Live() already report no widget
        // while Qt tears it down. Inner objects such as a viewport are registered to this control
        // as well and are unregistered with it.
        widget_ = nullptr;
        vcl::UnregisterWidget(widget);
        for (QObject* child : widget->findChildren<QObject*>())
            if (vcl::ControlOf(child) == this)
                vcl::UnregisterWidget(child);
        delete widget;
    }
}

void TControl::SyncWidget() const {
    CatchUp();
}

void TWinControl::SyncWidget() const {
    TControl::SyncWidget();
    for (TControl* child : controls_)
        child->SyncWidget();
}

// Takes the bits from the lowest up. With waiting_ = 65 and no limit in what, bit 1 goes to
// ApplyWaiting(), bits 2 to 32 are passed over, 64 goes to ApplyRecorded(), and the loop ends as
// nothing is left. waiting_ is read again each round, so a higher bit set by an earlier step is
// still applied. kListed is outside the mask: the control stays listed.
void TControl::CatchUp(unsigned what) const {
    what &= kWaitingAll;
    auto* self = const_cast<TControl*>(this);
    for (unsigned bit = 1; bit && (waiting_ & what); bit <<= 1) {
        if (!(waiting_ & what & bit))
            continue;
        // Cleared before it is applied: an Apply function that reads Width() or Height() comes
        // back into CatchUp() and must not find the same bit again.
        Unwait(bit);
        if (bit & kRecorded)
            self->ApplyRecorded(bit);
        else
            self->ApplyWaiting(bit);
    }
}

void TControl::Changed(unsigned what) {
    if (!Record(what))
        ApplyRecorded(what);
}

// Geometry and position passed together make one setGeometry() call. The look and the enabled
// state come before visibility, so that a widget being shown has them already, and the parent
// hears of the bounds last.
void TControl::ApplyRecorded(unsigned what) {
    if (what & kRecordedGeometry)
        ApplyGeometry(); // the place with it
    else if (what & kRecordedPosition)
        ApplyPosition();
    if (what & kRecordedColor)
        ApplyColor();
    if (what & kRecordedFont) {
        // ApplyFont() mirrors the whole font, so a font still waiting from the time the widget was
        // unseen is done with too.
        Unwait(kWaitingFont);
        ApplyFont();
    }
    if (what & kRecordedEnabled)
        ApplyEnabled();
    if (what & kRecordedHint)
        ApplyHint();
    if (what & kRecordedOwn)
        ApplyRecordedOwn();
    if (what & kRecordedVisible)
        ApplyVisible();
    if (what & kRecordedShown)
        ShownAgain();
    if (what & kRecordedBounds)
        BoundsChanged();
}

namespace {

// A control without a parent has depth 0, a panel on it 1, a button on the panel 2. Null gives -1,
// so entries of destroyed controls sort to the front.
int Depth(const TControl* control) {
    int depth = 0;
    for (const TControl* c = control ? control->Parent() : nullptr; c; c = c->Parent())
        ++depth;
    return control ? depth : -1;
}

} // namespace

void TControl::ApplyRecordedControls(std::vector<TControl*>& controls) {
    vcl::SortShortList(controls.begin(), controls.end(),
                       [](const TControl* a, const TControl* b) { return Depth(a) < Depth(b); });
    for (TControl* control : controls) {
        // Windows keep both their bits and kListed for the forms' own pass.
        if (!control || control->isWindow_)
            continue;
        unsigned what = control->waiting_ & kRecorded;
        // Cleared before applying, so that a change made meanwhile is recorded and listed anew
        // instead of being wiped afterwards. Plain masking is enough here, without Unwait(),
        // because neither kRecorded bits nor kListed are counted in waitingInside_.
        control->waiting_ &= ~(what | kListed);
        // Without a widget only what the component itself follows: the widget is made from
        // the whole state.
        if (!control->widget_)
            what &= kRecordedVisible | kRecordedBounds;
        control->ApplyRecorded(what);
    }
}

// The base class can only bring in the font; the size, geometry and text bits are for overrides.
// The bit is already cleared when this runs.
void TControl::ApplyWaiting(unsigned bit) {
    if (bit == kWaitingFont)
        ApplyFont();
}

QWidget* TControl::SyncedWidget() const {
    MakeWidget();
    SyncWidget();
    return widget_;
}

void TControl::EndOverlay() {
    vcl::System().EndOverlay();
}

void TControl::MakeWidgetUnlessWaiting() {
    if (!WidgetWaits())
        EnsureWidget();
}

void TControl::MakeWidget() const {
    if (widget_)
        return;
    auto* self = const_cast<TControl*>(this);
    // The window itself is excluded, since its own widget does not wait for its controls. The call
    // may still leave this control without a widget, for instance one that waits for its show,
    // which MakeChildWidgets() passes over; it is then made below.
    if (const TWinControl* window = HomeWindow();
        window && window != this && window->ControlWidgetsWait()) {
        window->MakeControlWidgets(); // this one among them, in the order they were placed
        if (widget_)
            return;
    }
    widget_ = self->CreateWidget();
    QWidget* widget = Live();
    // A scrolling widget's clicks arrive on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        vcl::WatchMouse(area->viewport(), self);
    TabChainChanged();
    vcl::RegisterWidget(widget, self);
    widget->setObjectName(ToQ(Name()));
    // Otherwise Qt would hand an ignored mouse event on to the parent widget, and the parent's
    // control would take the click as its own.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    widget->installEventFilter(Filter());
    // Called directly and not through Changed(), so that a widget made inside a handler has the
    // full state at once.
    self->ApplyFont();
    self->ApplyColor();
    self->ApplyEnabled();
    self->ApplyHint();
    self->ApplyAccessible();
    if (auto* win = dynamic_cast<TWinControl*>(self))
        win->ApplyFocusPolicy();
    else
        widget->setFocusPolicy(Qt::NoFocus);
    // Qt treats a widget without a parent as a window of its own, so such a control gets its
    // bounds but is not shown.
    if (parent_) {
        self->PlaceOnParent();
        self->ApplyVisible();
    } else {
        self->ApplyGeometry();
    }
}

// On the parent's client widget: bounds and stacking (graphic controls below the windowed).
void TControl::PlaceOnParent() {
    QWidget* client = parent_->ClientWidget();
    QWidget* widget = Live();
    // Changing the parent hides a widget in Qt and moves it to the origin. The bounds therefore
    // follow here, and callers must run ApplyVisible() afterwards.
    widget->setParent(client);
    TabChainChanged();
    ApplyGeometry();
    // Qt puts a new child on top of its siblings, which suits windowed controls; only graphic ones
    // must be moved down.
    if (IsGraphic()) {
        if (QWidget* lowest = LowestWindowed(client, widget))
            widget->stackUnder(lowest);
    }
}

void TWinControl::CatchUpShownSizesInside(const TWinControl* container) {
    for (TControl* child : container->controls_) {
        // Hidden controls keep their bit until they are shown or their size is read. The recursion
        // goes through CatchUpShownSizes(), which skips containers with a zero count.
        if (child->Waits(kWaitingSize) && child->widget_ && child->widget_->isVisible())
            child->CatchUp(kWaitingSize);
        if (auto* win = dynamic_cast<TWinControl*>(child))
            CatchUpShownSizes(win);
    }
}

void TWinControl::MakeChildWidgets(const TWinControl* container) {
    for (TControl* child : container->controls_) {
        // Passes over the whole branch: what lies inside a control without a widget would have
        // nothing to be placed on.
        if (child->WaitsForShow())
            continue;
        child->EnsureWidget();
        if (auto* win = dynamic_cast<TWinControl*>(child))
            MakeChildWidgets(win);
    }
}

void TControl::NameChanged() {
    if (QWidget* widget = Live())
        widget->setObjectName(ToQ(Name()));
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_)
        return;
    // Includes what waits inside this control: with two waiting inside and itself waiting, 3 is
    // taken from the old containers and added to the new ones.
    const int waiting = WaitingHere();
    if (parent_) {
        // Marks the old window while parent_ still leads there; the second call below marks the
        // new one.
        TabChainChanged();
        CountInContainers(-waiting);
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    CountInContainers(waiting);
    TabChainChanged();
    auto* win = dynamic_cast<TWinControl*>(this);
    if (parent_) {
        // A control without a tab order goes last. It is not in the list yet, so on a parent with
        // two windowed controls and three labels it gets 2. An order already set is kept.
        if (win && win->tabOrder_ < 0) {
            int siblings = 0;
            for (TControl* c : parent_->controls_)
                if (dynamic_cast<TWinControl*>(c))
                    ++siblings;
            win->tabOrder_ = siblings;
        }
        parent_->controls_.push_back(this);
    }
    // The parent's font is taken first, so that the widget is made with it.
    if (!HasWidget()) {
        if (parent_ && parentFont_)
            ParentFontChanged();
        MakeWidgetUnlessWaiting(); // placed on the new parent as it is made
        if (parent_)
            parent_->ChildBoundsChanged();
        return;
    }
    if (!parent_) {
        Live()->setParent(nullptr);
        return;
    }
    PlaceOnParent();
    if (parentFont_)
        ParentFontChanged();
    ApplyVisible();
    parent_->ChildBoundsChanged();
}

void TControl::SetLeft(int value) {
    if (Change(left_, value))
        Changed(kRecordedPosition | kRecordedBounds);
}

void TControl::SetTop(int value) {
    if (Change(top_, value))
        Changed(kRecordedPosition | kRecordedBounds);
}

void TControl::SetWidth(int value) {
    if (Change(width_, value))
        Changed(kRecordedGeometry | kRecordedBounds);
}

void TControl::SetHeight(int value) {
    if (Change(height_, value))
        Changed(kRecordedGeometry | kRecordedBounds);
}

// One change for the four values: outside a handler Qt gets one call and the parent is told once,
// where four separate setters could do so four times.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(kRecordedGeometry | kRecordedBounds);
}

void TControl::BoundsChanged() {
    if (parent_)
        parent_->ChildBoundsChanged();
}

void TControl::ApplyGeometry() {
    // Only Qt sees the clamped size: a width of -5 stays in width_ and reaches the widget as 0.
    if (QWidget* widget = Live())
        widget->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

void TControl::ApplyPosition() {
    // Tests HasWidget() and not Live(), because Live() would end the overlay before it had the
    // chance to make the move itself.
    if (!HasWidget() || vcl::System().MoveOnOverlay(this))
        return;
    Live()->move(left_, top_);
}

void TControl::SetVisible(bool value) {
    if (!Change(visible_, value)) {
        // For a window, a show while visible still counts, as it may have to come back from being
        // minimised.
        if (value && isWindow_)
            Changed(kRecordedShown);
        return;
    }
    Changed(kRecordedVisible | kRecordedBounds);
}

void TControl::ApplyVisible() {
    QWidget* widget = Live();
    if (!widget) {
        // A widget that waited for the control's show is made now, shown as it is placed.
        if (visible_ && !WidgetWaits()) {
            // MakeWidget() calls ApplyVisible() again for a control with a parent, this time with
            // a widget. The new widget has made the tab chain stale, so it is ordered here, unless
            // the form has yet to make its controls' widgets.
            EnsureWidget();
            if (TWinControl* window = WindowOf();
                window && window->tabChainStale_ && !window->ControlWidgetsWait())
                TWinControl::OrderTabChain(window);
        }
        return;
    }
    if (!parent_)
        widget->hide();
    else if (!visible_)
        RemoveFocus([widget] { widget->hide(); });
    else
        widget->show();
}

// A control contains itself, and null is contained in nothing.
bool TControl::Contains(const TControl* control) const {
    for (const TControl* c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

void TControl::RemoveFocus(const std::function<void()>& change) {
    TWinControl* window = WindowOf();
    // Asked before the change, while the form still names its active control. The window itself
    // does not count as something that loses the focus here.
    const bool hadActive = window && window != this && Contains(window->FocusKept());
    // Qt hands the focus to the next widget; the platform leaves the form without an active
    // control instead.
    ++vcl::TheLayer().focusTrackingPaused;
    change();
    if (hadActive) {
        window->KeepFocus(nullptr);
        window->ClientWidget()->setFocus(Qt::OtherFocusReason);
    }
    // A counter rather than a flag, so that a nested call does not resume the tracking early. It
    // is still raised while the focus goes to the client widget, so that this move is not tracked
    // either.
    --vcl::TheLayer().focusTrackingPaused;
}

void TControl::SetEnabled(bool value) {
    if (Change(enabled_, value))
        Changed(kRecordedEnabled);
}

void TControl::ApplyEnabled() {
    QWidget* widget = Live();
    if (!widget)
        return;
    if (enabled_)
        widget->setEnabled(true);
    else
        RemoveFocus([widget] { widget->setEnabled(false); });
}

void TControl::SetColor(TColor value) {
    if (Change(color_, value))
        Changed(kRecordedColor);
}

void TControl::ApplyColor() {
    QWidget* widget = Live();
    if (!widget)
        return;
    // Starts from the widget's present palette, which keeps the text colours set by ApplyFont().
    // Plain widgets paint with Window and entry fields with Base, so both get the colour.
    QPalette palette = widget->palette();
    const QColor color = vcl::ToQColor(color_);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void TControl::SetParentFont(bool value) {
    if (!Change(parentFont_, value))
        return;
    // Turning it off leaves the font as it stands; turning it on takes the parent's at once.
    if (parentFont_)
        ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parent_)
        return;
    // Assign() comes back through OnChange into FontChanged(). Without the flag that would count
    // as a font of the control's own, and it would stop following its parent.
    settingParentFont_ = true;
    font_->Assign(*parent_->Font());
    settingParentFont_ = false;
}

void TControl::FollowFont() {
    if (!widget_ || !widget_->isVisible()) {
        if (widget_) // a widget made later takes the font as it is made
            Wait(kWaitingFont);
        if (sizesToFont_)
            FontWaiting();
    } else {
        Changed(kRecordedFont);
    }
    // Each child assigns the parent's font and so arrives here itself, which carries the change
    // down the tree. A child with its own font ends it for its branch.
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        for (TControl* child : win->controls_)
            if (child->parentFont_)
                child->ParentFontChanged();
    }
}

void TControl::ApplyFont() {
    QWidget* widget = Live();
    if (!widget)
        return;
    widget->setFont(vcl::ToQFont(*font_));
    QPalette palette = widget->palette();
    const QColor color = vcl::ToQColor(font_->Color());
    // A disabled control keeps the greyed text of the platform, whatever its font colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

void TControl::SetHint(const String& value) {
    if (!Change(hint_, value))
        return;
    // While hints are off the text is only stored; ApplyHint() reads it when ShowHint is turned
    // on.
    if (showHint_)
        Changed(kRecordedHint);
}

void TControl::SetShowHint(bool value) {
    if (Change(showHint_, value))
        Changed(kRecordedHint);
}

void TControl::ApplyHint() {
    if (QWidget* widget = Live())
        widget->setToolTip(showHint_ ? ToQ(hint_) : QString());
}

void TControl::Invalidate() {
    if (QWidget* widget = Live())
        widget->update();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    // Not owned: the destructor leaves the menu alone. The event filter reads the pointer at each
    // right click, so the widget needs no change.
    popupMenu_ = menu;
}

void TControl::UserClick() {
    DispatchClick(enabled_, OnClick, this);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    if (focusLabel_)
        focusLabel_->focusControl_ = nullptr;
    // Runs while this is still a complete container, since a control being destroyed takes itself
    // out of its parent's controls_.
    DestroyComponents();
    // Children owned elsewhere outlive this container: keep their widgets out of its deletion.
    for (TControl* child : controls_) {
        // Uncounted while parent_ still leads upwards. The widget is then detached, because
        // ~TControl() deletes this container's widget with its Qt children, and the surviving
        // control would be left with a dangling widget_.
        if (const int waiting = child->WaitingHere())
            child->CountInContainers(-waiting);
        child->parent_ = nullptr;
        if (QWidget* widget = child->Live())
            widget->setParent(nullptr);
    }
    controls_.clear();
}

QWidget* TWinControl::ClientWidget() const {
    // Made on demand, so that placing a child first brings its parent's widget into being.
    EnsureWidget();
    return Live();
}

void TWinControl::SetTabOrder(int value) {
    if (!Change(tabOrder_, value))
        return;
    // Marks the chain in any case. It is ordered now only if the form has made its controls'
    // widgets, and otherwise stays stale for later. The siblings keep their numbers, so equal
    // orders can occur.
    TabChainChanged();
    UpdateTabChain();
}

void TWinControl::SetTabStop(bool value) {
    if (Change(tabStop_, value))
        ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
    if (QWidget* widget = Live())
        widget->setFocusPolicy(tabStop_         ? Qt::StrongFocus
                               : FocusOnClick() ? Qt::ClickFocus
                                                : Qt::NoFocus);
}

// The widgets only: building the chain brings no waiting font or text into Qt.
std::vector<TWinControl*> TWinControl::TabOrdered() const {
    std::vector<TWinControl*> children;
    for (TControl* c : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(c))
            children.push_back(win);
    std::stable_sort(children.begin(), children.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return children;
}

void TWinControl::CollectTabChain(const TWinControl* container, std::vector<QWidget*>& chain) {
    for (TWinControl* child : container->TabOrdered()) {
        if (!child->HasWidget())
            continue; // chained once it is made
        // Depth first, a container directly before its contents: a panel with an edit and a
        // button, followed by a check box, gives panel, edit, button, check box. A control without
        // a widget is left out with everything inside it.
        chain.push_back(child->Live());
        CollectTabChain(child, chain);
    }
}

void TWinControl::OrderTabChain(const TWinControl* window) {
    window->tabChainStale_ = false;
    std::vector<QWidget*> chain;
    CollectTabChain(window, chain);
    // Qt places the second widget after the first, so the pairs must run from front to back: for
    // A, B, C first (A, B), then (B, C). A chain of none or one needs no call.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool TWinControl::Focused() const {
    const QWidget* widget = Live();
    return widget && widget->hasFocus();
}

bool TWinControl::CanFocus() const {
    // Starts at the control and includes the form, so a control on a hidden form cannot take the
    // focus.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    // The form is told first, so that it can keep the choice even when Qt refuses the focus, as it
    // does while the form is hidden.
    if (TWinControl* window = WindowOf(); window && window != this)
        window->KeepFocus(this);
    EnsureWidget();
    // Qt gives no focus to a hidden or disabled widget: what the handler recorded first.
    for (const TControl* c = this; c; c = c->parent_)
        c->CatchUp(kRecordedVisible | kRecordedEnabled);
    Live()->setFocus(Qt::OtherFocusReason);
}

// Makes an inner object, such as a viewport, act for the control in the event filter. The object
// must lie inside the control's widget, because the destructor finds what to unregister among that
// widget's children.
void vcl::WatchMouse(QObject* object, TControl* control) {
    vcl::RegisterWidget(object, control);
    object->installEventFilter(Filter());
    if (object->isWidgetType())
        static_cast<QWidget*>(object)->setAttribute(Qt::WA_NoMousePropagation);
}
