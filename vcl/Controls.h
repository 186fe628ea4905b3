#pragma once
// Visual controls. The component owns its state; its Qt widget only mirrors it.
// Every setter given the value the property already has returns at once: no Qt call,
// no repaint, no event. Events fire only for what the user does.
//
// The lifecycle of a control, in three steps:
//  1. Created: the component holds its whole state and has no widget. The concrete class
//     calls MakeWidgetUnlessWaiting() at the end of its constructor.
//  2. Widget made (EnsureWidget): CreateWidget() makes the widget with the class's own state in
//     it, in one call into the class's file, the common state follows, and the widget is placed
//     on its parent's client widget. A control of a form not yet shown waits for the form: the form
//     makes all its controls' widgets, in the order they were placed, when it first shows or
//     when one of them is asked for. A control may also wait until it is itself shown
//     (WaitsForShow(): a hidden word-wrapping memo breaks its lines without an editor).
//  3. Shown: while a widget cannot be seen, changes that cost a layout wait as bits of
//     waiting_ (a font, a size to measure, a text to lay out). They reach Qt once, in
//     CatchUp(), when the widget is polished or shown, or when it is asked for from outside
//     (Widget()); a memo's editor lays out a text that waits itself as it is polished or
//     shown (vcl::MemoWidget); a size that waits is measured when it is read, or as its window is
//     exposed (so that no font is loaded before a window's first map).
// Every change to a live widget goes through Live<W>(), which first ends the away display's
// fast path (the overlay), so that Qt's widgets are up to date before anything reaches Qt.
//
// Inside a handler a setter only stores the value and records what changed, as bits of
// waiting_ too (Record(): the control is listed once in the layer's vcl::Recording, with no
// call out of the setter's file). Where the outermost handler ends, TApplication takes one pass:
// the controls' changes reach Qt (ApplyRecordedControls: parents before children, each
// control once, in the order of the kRecorded bits), then the forms' window changes with the
// hold rules (TForm::ApplyRecorded). A getter returns the component's state meanwhile; a read
// that needs Qt (Widget()) catches up first. Outside handlers a setter applies at once.

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Recording.h"

#include <memory>

class QWidget;
class TWinControl;
class TPopupMenu;
class TForm;
class TLabel;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// What a screen reader is told a control is; arDefault is what its widget is (a button, an
// entry field, a label, or for a form a frame).
enum TAccessibleRole { arDefault, arFrame, arDialog, arLabel };

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    void SetLeft(int value);
    int Top() const { return top_; }
    void SetTop(int value);
    int Width() const {
        CatchUp(kWaitingSize);
        return width_;
    }
    void SetWidth(int value);
    int Height() const {
        CatchUp(kWaitingSize);
        return height_;
    }
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    TColor Color() const { return color_; }
    void SetColor(TColor value);

    // The font follows the parent's until it is changed (ParentFont).
    TFont* Font() const { return font_.get(); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    const String& Hint() const { return hint_; }
    void SetHint(const String& value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);

    // Opens at the mouse position on a right click of the control.
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);

    // What a screen reader is told (AT-SPI), where the control's own is not enough: its name
    // (by default its caption, its text, or the caption of the label that names it) and its
    // role, read as a screen reader first asks for the control.
    const String& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const String& value);
    TAccessibleRole AccessibleRole() const { return accessibleRole_; }
    void SetAccessibleRole(TAccessibleRole value) { accessibleRole_ = value; }

    TNotifyEvent OnClick;

    // The Qt widget that mirrors the control, made and up to date, for reading it (the
    // overlay and the tests). Changes go through Live(). Inline: a widget with nothing waiting
    // in it or inside it is returned at once.
    QWidget* Widget() const {
        if (widget_ && UpToDate())
            return widget_;
        return SyncedWidget();
    }

    // For the layer's Qt side: the widget when it is made, else nullptr; the one way to change
    // it. The overlay ends first, so that nothing reaches Qt while its widgets lag behind.
    template <class W = QWidget> W* Live() const { return static_cast<W*>(LiveWidget()); }
    bool HasWidget() const { return widget_ != nullptr; }

    // For the layer's Qt side: the user clicked the control (runs OnClick when enabled).
    virtual void UserClick();

    // For the layer: a form, a window of its own (a field, read for every control).
    bool IsWindow() const { return isWindow_; }
    // For TApplication, at the outermost handler's end: the recorded changes of the listed
    // controls but the windows, parents before children, each control once. The windows stay
    // listed for the forms' pass (TForm::ApplyRecorded).
    static void ApplyRecordedControls(std::vector<TControl*>& controls);

protected:
    // Implementation hooks; free for the layer to change.
    void NameChanged() override;
    // Step 2: the widget with the class's own state in it. The own state may go through Live()
    // once widget_ holds the new widget.
    virtual QWidget* CreateWidget() = 0;
    // Visible set to true while it is true already: costs nothing, except for a form that the
    // window system has minimised, which comes back.
    virtual void ShownAgain() {}
    // Makes the widget unless it waits (for its form, or until it is shown itself).
    void MakeWidgetUnlessWaiting();
    // Makes the widget and mirrors the whole state into it, placed on its parent's. A control
    // of a form that has not made its controls' widgets has them all made first, in order.
    void EnsureWidget() const {
        if (!widget_)
            MakeWidget();
    }
    void MakeWidget() const;
    // No widget yet, and none is to be made now.
    bool WidgetWaits() const;
    // A hidden control that makes no widget until it is shown (widgetWaitsForShow_).
    bool WaitsForShow() const { return !visible_ && widgetWaitsForShow_; }
    // The window (form) the control is on, or else the one that owns it.
    TWinControl* HomeWindow() const;
    // The window the control lies on, itself included, or nullptr.
    TWinControl* WindowOf() const;

    // Step 3: changes that wait while the widget cannot be seen.
    enum : unsigned {
        kWaitingFont = 1,     // the font, resolved once however many properties changed
        kWaitingSize = 2,     // an auto-sized label's size, measured when read or shown
        kWaitingGeometry = 4, // bounds placed before the size was measured
        kWaitingText = 8,     // a memo's text, laid out when shown or read
        kWaiting = 15,
        // Recorded inside a handler for its end, applied in this order.
        kRecordedGeometry = 16,  // bounds
        kRecordedPosition = 32,  // the place alone (the away display moves it on its own)
        kRecordedColor = 64,     //
        kRecordedFont = 128,     // of a shown widget
        kRecordedEnabled = 256,  //
        kRecordedHint = 512,     //
        kRecordedOwn = 1024,     // the class's own properties (ApplyRecordedOwn)
        kRecordedVisible = 2048, //
        kRecordedShown = 4096,   // a window shown while shown: it comes back if minimised
        kRecordedBounds = 8192,  // the parent is told (a form's scroll range)
        kRecorded = 16368,       // all of them
        kWaitingAll = kWaiting | kRecorded,
        kListed = 1u << 31 // on the layer's list (vcl::Recording)
    };
    // The kWaiting bits of a control are counted in its containers (waitingInside_), so that
    // a container with nothing waiting inside is passed over without a walk.
    void Wait(unsigned what) const {
        const bool waited = waiting_ & kWaiting;
        waiting_ |= what;
        if (!waited && (waiting_ & kWaiting))
            CountInContainers(1);
    }
    void Unwait(unsigned what) const {
        const bool waited = waiting_ & kWaiting;
        waiting_ &= ~what;
        if (waited && !(waiting_ & kWaiting))
            CountInContainers(-1);
    }
    bool Waits(unsigned what) const { return waiting_ & what; }
    // What this control adds to its containers' waitingInside_.
    int WaitingHere() const { return waitingInside_ + ((waiting_ & kWaiting) ? 1 : 0); }
    void CountInContainers(int change) const;
    // Nothing of the control or inside it waits, and no control has a change recorded that
    // is still to be applied: its widget is up to date.
    bool UpToDate() const;
    // A widget on the control's window was made or placed, or a tab order changed: the tab
    // chain is ordered again.
    void TabChainChanged() const;
    // Brings what waits, of what, up to date, in the order of the bits (the font first: a
    // text is laid out with it).
    void CatchUp(unsigned what = kWaitingAll) const;
    virtual void ApplyWaiting(unsigned bit);
    // Inside a handler: records the change (kRecorded bits) for the outermost handler's end
    // and lists the control once; false outside one, where the setter applies it at once.
    // Inline, so that a setter of any file records without a call.
    [[gnu::always_inline]] bool Record(unsigned what) {
        if (vcl::TheRecording().handlerDepth == 0)
            return false;
        // The window shown last is in front: a show moves the window to the end.
        List(isWindow_ && (what & kRecordedVisible) && visible_);
        waiting_ |= what;
        return true;
    }
    [[gnu::always_inline]] void List(bool last = false) {
        vcl::Recording& recording = vcl::TheRecording();
        if (!(waiting_ & kListed)) {
            waiting_ |= kListed;
            recording.controls.push_back(this);
        } else if (!last) {
            return;
        }
        listedAt_ = ++recording.serial;
    }
    // A change of the class's own properties (its own bits of recordedOwn_), recorded the same
    // way; false outside a handler.
    bool RecordOwn(unsigned bit) {
        if (!Record(kRecordedOwn))
            return false;
        recordedOwn_ |= bit;
        return true;
    }
    // Records inside a handler, else applies at once.
    void Changed(unsigned what);
    // The recorded changes what, in the order of the bits.
    void ApplyRecorded(unsigned what);
    virtual void ApplyRecordedOwn() {}
    // Catches up this control and, for a container, its children; runs whenever the widget is
    // asked for from outside.
    virtual void SyncWidget() const;
    QWidget* SyncedWidget() const;

    virtual void ApplyFont();
    virtual void ApplyColor();
    virtual void ApplyGeometry();
    virtual void ApplyPosition();
    virtual void ApplyVisible();
    virtual void ApplyEnabled();
    void ApplyHint();
    // The name and role given to a new widget; the name again when it changes.
    void ApplyAccessible();
    void ApplyAccessibleName();
    // The name when AccessibleName is empty and the widget has none of its own (a panel's
    // caption).
    virtual String DefaultAccessibleName() const { return {}; }
    // Tells a screen reader that the name changed where the widget cannot (a label's).
    void AccessibleNameChanged() const;
    // Has the widget drawn again (a property that only its painting shows changed).
    void Invalidate();
    void ParentFontChanged();
    // Inline: a control without a widget, children or a size of its own to follow only notes
    // that its font is its own now (its widget takes the font as it is made).
    void FontChanged();
    void FollowFont();
    // The font changed and waits (a label sizes itself at once; sizesToFont_).
    virtual void FontWaiting() {}
    // Drawn on the parent's surface, as the platform's graphic controls: below the windowed
    // siblings, and never focused (isGraphic_).
    bool IsGraphic() const { return isGraphic_; }
    // The bounds changed: tells the parent (a form may need a new scroll range).
    void BoundsChanged();
    // Hidden or disabled: a form whose active control lies in this control has none now.
    void RemoveFocus(const std::function<void()>& change);
    bool Contains(const TControl* control) const;

    // Inline: every change to a widget asks; the overlay is rarely up.
    QWidget* LiveWidget() const {
        if (widget_ && vcl::TheRecording().overlayShown)
            EndOverlay();
        return widget_;
    }
    static void EndOverlay();
    void PlaceOnParent();

    mutable QWidget* widget_ = nullptr;
    mutable unsigned waiting_ = 0;
    mutable int waitingInside_ = 0; // controls inside this one with kWaiting bits
    long listedAt_ = 0;             // when listed, or for a window shown again in the handler
    unsigned recordedOwn_ = 0;      // the class's own recorded changes, its own bits
    bool isWindow_ = false;         // a form: a window of its own
    bool isGraphic_ = false;
    bool sizesToFont_ = false;        // FontWaiting() runs when the font changes unseen
    bool widgetWaitsForShow_ = false; // a hidden one makes no widget (WaitsForShow())
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clBtnFace;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    bool settingParentFont_ = false;
    String hint_;
    bool showHint_ = false;
    TPopupMenu* popupMenu_ = nullptr;
    String accessibleName_;
    TAccessibleRole accessibleRole_ = arDefault;

    friend class TWinControl;
    friend class ControlFilter;
    friend class ControlAccessible;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int value);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);

    bool Focused() const;
    bool CanFocus() const;
    void SetFocus();

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }
    // The windowed controls on this one, in tab order (equal orders as they were placed).
    std::vector<TWinControl*> TabOrdered() const;

    // The widget that holds the child controls' widgets (a form's client area).
    virtual QWidget* ClientWidget() const;

    // For the layer: what a container that is a window of its own (a form) does for its
    // controls, so that the controls need not know the form. Its controls' widgets wait until
    // it first shows, and are made on demand; it keeps which of them has the focus.
    // Read for every control: fields, set by the form.
    bool ControlWidgetsWait() const { return !controlsMade_; }
    virtual void MakeControlWidgets() const {}
    TWinControl* FocusKept() const { return activeControl_; }
    virtual void KeepFocus(TWinControl*) {}
    // For the away display's fast path: a container that draws nothing inside its border but
    // its colour (a panel without a caption) tells the border's width; -1 for any other.
    virtual int PlainBorder() const { return -1; }

protected:
    void SyncWidget() const override;
    void ApplyFocusPolicy();
    // Whether a click gives the control the focus when it is no tab stop.
    virtual bool FocusOnClick() const { return true; }
    virtual void ChildBoundsChanged() {}
    // Orders the Qt tab chain of the form by TabOrder, where a widget was made or placed, or
    // a tab order changed, since it was last ordered (tabChainStale_). Inline: mostly nothing
    // changed.
    void UpdateTabChain() {
        const TWinControl* window = WindowOf();
        if (window && window->tabChainStale_ && !window->ControlWidgetsWait())
            OrderTabChain(window);
    }
    static void OrderTabChain(const TWinControl* window);
    static void CollectTabChain(const TWinControl* container, std::vector<QWidget*>& chain);
    // Makes the widgets of the container's controls, parents before children.
    static void MakeChildWidgets(const TWinControl* container);
    // Measures the sizes that wait of the container's shown controls (its window is exposed).
    // Inline: mostly nothing waits inside.
    static void CatchUpShownSizes(const TWinControl* container) {
        if (container->waitingInside_)
            CatchUpShownSizesInside(container);
    }
    static void CatchUpShownSizesInside(const TWinControl* container);

    int tabOrder_ = -1;
    bool tabStop_ = true;
    // A form's: whether its controls' widgets are made, and the control with the focus.
    mutable bool controlsMade_ = true;
    mutable bool tabChainStale_ = true;
    TWinControl* activeControl_ = nullptr;
    std::vector<TControl*> controls_;
    TLabel* focusLabel_ = nullptr; // the label whose FocusControl this is

    friend class TControl;
    friend class TLabel;
};

inline TWinControl* TControl::WindowOf() const {
    const TControl* top = this;
    while (top->parent_)
        top = top->parent_;
    return top->isWindow_ ? static_cast<TWinControl*>(const_cast<TControl*>(top)) : nullptr;
}

inline TWinControl* TControl::HomeWindow() const {
    if (TWinControl* window = WindowOf())
        return window;
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    return owner && owner->IsWindow() ? owner : nullptr;
}

inline bool TControl::WidgetWaits() const {
    if (widget_)
        return false;
    if (WaitsForShow())
        return true;
    const TWinControl* window = HomeWindow();
    return window && window != this && window->ControlWidgetsWait();
}

inline void TControl::TabChainChanged() const {
    if (const TWinControl* window = WindowOf())
        window->tabChainStale_ = true;
}

inline void TControl::CountInContainers(int change) const {
    for (TControl* container = parent_; container; container = container->parent_)
        container->waitingInside_ += change;
}

inline bool TControl::UpToDate() const {
    const vcl::Recording& recording = vcl::TheRecording();
    return !(waiting_ & kWaitingAll) && waitingInside_ == 0 && recording.controls.empty() &&
           !recording.passing &&
           !(isWindow_ && static_cast<const TWinControl*>(this)->ControlWidgetsWait());
}

inline void TControl::FontChanged() {
    if (!settingParentFont_)
        parentFont_ = false;
    const auto* container = dynamic_cast<const TWinControl*>(this);
    if (widget_ || sizesToFont_ || (container && container->ControlCount() > 0))
        FollowFont();
}
