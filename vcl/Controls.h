#pragma once
// Visual controls. The component owns its state; its Qt widget only mirrors it.
// Every setter given the value the property already has returns at once: no Qt call,
// no repaint, no event. Events fire only for what the user does.

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

#include <memory>

class QWidget;
class TWinControl;
class TPopupMenu;
class TForm;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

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
        SyncBounds();
        return width_;
    }
    void SetWidth(int value);
    int Height() const {
        SyncBounds();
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

    TNotifyEvent OnClick;

    // The Qt widget that mirrors the control (for the layer and its tests).
    QWidget* Widget() const;

    // Puts the control above (or below) its siblings.
    void BringToFront();
    void SendToBack();

    // For the layer's Qt side: the user clicked the control (runs OnClick when enabled).
    virtual void UserClick();

protected:
    // Implementation hooks; free for the layer to change.
    void NameChanged() override;
    virtual QWidget* CreateWidget() = 0;
    // Visible set to true while it is true already: costs nothing, except for a form that the
    // window system has minimised, which comes back.
    virtual void ShownAgain() {}
    // Creates the widget and mirrors the whole state into it, placed on its parent's. A
    // control of a form whose controls have no widgets yet has them all made first, in order.
    void EnsureWidget() const;
    // The concrete classes call it at the end of their constructors: the widget is made now,
    // or, for a control of a form not yet shown, together with the form's other controls
    // when the form first needs them (as it shows, or when one of them is asked for).
    void CreateWidgetUnlessDeferred();
    // Puts the class's own state into its widget, just made.
    virtual void WidgetCreated() {}
    // The form the control is on, or else the form that owns it.
    TForm* HomeForm() const;
    // No widget yet: the control's form has not made its controls' widgets (FormDeferred), or
    // the control waits until it is needed itself (SelfDeferred).
    bool FormDeferred() const;
    virtual bool SelfDeferred() const { return false; }
    bool WidgetDeferred() const { return FormDeferred() || SelfDeferred(); }
    // Places a new widget on the parent's client widget: bounds, stacking and visibility.
    void AttachWidget();
    // Brings state the control holds back from Qt (while nobody can see it) into the widget;
    // runs whenever the widget is asked for from outside.
    virtual void SyncWidget() const;
    // A font changed while the widget cannot be seen reaches Qt when it shows or is asked
    // for, so that a font set property by property is resolved once, and only if shown.
    void ApplyPendingFont() const;
    // The font changed while its Qt side waits (a label sizes itself at once).
    virtual void FontDeferred() {}
    // Brings a size that waits to be measured (an auto-sized label not yet seen) up to date.
    virtual void SyncBounds() const {}
    virtual void ApplyFont();
    virtual void ApplyColor();
    virtual void ApplyGeometry();
    virtual void ApplyPosition();
    virtual void ApplyVisible();
    virtual void ApplyEnabled();
    void ApplyHint();
    void ParentFontChanged();
    void FontChanged();
    // Drawn on the parent's surface, as the platform's graphic controls: below the windowed
    // siblings, and never focused.
    virtual bool IsGraphic() const { return false; }
    // The bounds changed: tells the parent (a form may need a new scroll range).
    void BoundsChanged();
    // Hidden or disabled: a form whose active control lies in this control has none now.
    void RemoveFocus(const std::function<void()>& change);
    bool Contains(const TControl* control) const;

    mutable QWidget* widget_ = nullptr;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clBtnFace;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    bool settingParentFont_ = false;
    mutable bool fontPending_ = false;
    String hint_;
    bool showHint_ = false;
    TPopupMenu* popupMenu_ = nullptr;

    friend class TWinControl;
    friend class ControlFilter;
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

    // The widget that holds the child controls' widgets (a form's client area).
    virtual QWidget* ClientWidget() const;

protected:
    void SyncWidget() const override;
    void ApplyFocusPolicy();
    // Whether a click gives the control the focus when it is no tab stop.
    virtual bool FocusOnClick() const { return true; }
    virtual void ChildBoundsChanged() {}
    // Orders the Qt tab chain of the form by TabOrder.
    void UpdateTabChain();
    static void CollectTabChain(const TWinControl* container, std::vector<QWidget*>& chain);
    // Makes the widgets of the container's controls, parents before children.
    static void MakeChildWidgets(const TWinControl* container);

    int tabOrder_ = -1;
    bool tabStop_ = true;
    std::vector<TControl*> controls_;

    friend class TControl;
};
