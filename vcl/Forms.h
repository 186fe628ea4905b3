#pragma once
// Forms: the program's windows.

#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/InputGrab.h"

#include <memory>
#include <vector>

namespace vcl::shield {
struct CoverAsk;
}

enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// One window. Left/Top/Width/Height are outer measures, frame and caption included; the
// layer maps them to the client area with fixed frame metrics (4 pixels each side and a
// 19-pixel caption for a bordered window, nothing for bsNone), so outer 305 x 300 is client
// 297 x 273 whatever the window manager draws.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle value);
    // Set while hidden, the state is recorded and taken when the window is next shown.
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons value);

    // The control that has (or gets, once the form is active) the keyboard focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);

    int ClientWidth() const;
    void SetClientWidth(int value);
    int ClientHeight() const;
    void SetClientHeight(int value);

    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool value);

    TIcon* Icon() const { return icon_.get(); }

    // Holds the keyboard and the pointer for this form while it is visible, as a screen lock
    // needs: keys and clicks meant for other windows, and the window manager's own keys, come
    // to this form, whose controls go on working. A borderless form then also keeps above
    // every other window, also one that bypasses the window manager. A grab that another
    // client holds is waited for up to a second. Hiding the form ends the hold and sets the
    // property back to false.
    bool InputGrab() const;
    void SetInputGrab(bool value);
    TInputGrabState InputGrabState() const;

    // The form's own rule for holding the input. InputGrab follows it at once, whenever a
    // handler has run to its end, at the next turn of the event loop after a form was shown or
    // hidden outside a handler, and just before any form's window maps: a window that is to
    // hold the input bypasses the window manager from its first map (mapped as the window
    // manager's and then again bypassing it, it would leave the screen open in between).
    // whileHidden: the hold counts while the form is hidden too (then the period and its
    // covers hold the input for it), not only from its next show.
    void HoldInputWhile(std::function<bool()> rule, bool whileHidden = false);
    // For TApplication, with the cover rule: its ask goes to asks, for the shield's settle,
    // or without asks to the shield at once.
    void ApplyHoldRule(std::vector<vcl::shield::CoverAsk>* asks = nullptr);

    // While the rule holds, every monitor but the form's own is black, as the form's own
    // full-screen look is; a click on that black is a click on clickTarget. Followed at the
    // same moments as the hold rule. During a hold every monitor is black anyway.
    void CoverScreensWhile(std::function<bool()> rule, TControl* clickTarget);

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;
    // InputGrabState moved on: the hold was had, could not be had within a second, was lost to
    // another client, or ended. Asking for it (igsTrying) is not told.
    TNotifyEvent OnInputGrabChange;

    // Run by TApplication::CreateForm after the global reference is stored.
    void DoCreate();

    QWidget* ClientWidget() const override;
    // The form's top-level widget, made with the form and living as long, for reading it
    // (its screen, its visibility); changes go through Live().
    QWidget* Window() const { return widget_; }
    void MakeControlWidgets() const override { MakeControls(); }
    void KeepFocus(TWinControl* control) override { FocusMovedTo(control); }

    // The widgets of the form's controls are made when the form first shows, or when one of
    // them is needed before: a window that is never opened costs no widgets.
    bool ControlsMade() const { return controlsMade_; }
    void MakeControls() const;

    // The window changes the handler recorded, for TApplication::ApplyWindowChanges, of the
    // forms among the listed controls (once the controls' pass has run): the forms' own
    // colour, font and caption, then the windows that end hidden, then the styles and places
    // of all, then the hold rules and the hold settled with their cover asks, then the windows
    // that end shown, the one shown last last, and the hold settled again if they moved it.
    // A control destroyed meanwhile is nullptr.
    static void ApplyRecorded(std::vector<TControl*>& listed);
    // Every holding form's rules (TApplication's list), then the hold settled once with their
    // cover asks; not again while they are applied, nor in a pass that has applied them.
    static void ApplyHoldRules();

    // For the layer's Qt side.
    bool CloseRequested(); // the close box or Alt+F4: true when the window may close
    void FocusMovedTo(TWinControl* control);
    void WindowActivated();
    void WindowMoved();        // the window system moved or resized the window
    void ClientResized();      // the client area got a new size
    void WindowStateChanged(); // the user minimized, maximized or restored the window
    // The window can be seen: it is about to be painted, with the controls' waiting sizes.
    void WindowExposed() { CatchUpShownSizes(this); }

protected:
    QWidget* CreateWidget() override;
    void SyncWidget() const override;
    // The form itself is no tab stop, and a click on its background or on a label leaves the
    // focus where it is.
    bool FocusOnClick() const override { return false; }
    void ShownAgain() override;
    void ApplyGeometry() override;
    void ApplyPosition() override;
    void ApplyVisible() override;
    void ApplyColor() override;
    void ApplyFont() override;
    void ChildBoundsChanged() override;
    bool Bordered() const { return borderStyle_ != bsNone; }
    // The window system has the visible window minimised: it comes back as it was before.
    bool MinimizedByWindowSystem() const;
    void RestoreIfMinimized();
    bool Scrolls() const { return autoScroll_ && borderStyle_ == bsSizeable; }
    // The parts of the window that a setter changed. Inside a handler they are recorded and
    // applied where the handler ends, so that the window system sees only the final state (a
    // hide after a show maps nothing); outside one at once, each as its setter asks.
    enum : unsigned {
        kChangeVisible = 1,   // shown or hidden
        kChangeState = 2,     // the window state of a visible window
        kChangeFlags = 4,     // the window flags (border, icons, stay on top)
        kChangeBypass = 8,    // whether a holding window bypasses the window manager
        kChangeGeometry = 16, // place and size
        kChangeScroll = 32,   // the scroll range
        kChangeRestore = 64,  // shown again: a window the window system minimised comes back
        kChangeRemap = 128    // new flags took the window down: it shows again
    };
    void WindowChange(unsigned what);
    void ApplyWindowChange(unsigned what);
    void TakeRecorded();
    void ApplyRecordedOwn() override;
    void ApplyCaption();
    void HideRecorded();
    void StyleRecorded();
    bool ShowRecorded();
    void ApplyVisibleNow();
    void HideWindowNow();
    void PlaceWindow();
    unsigned WantedWindowFlags() const; // Qt::WindowFlags
    void ApplyWindowFlags();
    void ApplySizeConstraints();
    void ShowWindowNow();
    void UpdateScrollRange();
    class QScrollArea* LiveScrollArea();
    void FocusActiveControl();
    bool CanClose();
    void ActivateNextForm();
    TWinControl* FirstTabControl() const;
    // The steps of ShowWindowNow.
    void ShowInWindowState();
    void BringToFront();
    void FocusOnShow();
    void MapAgain(bool anew = false);
    void PlaceClientArea();
    void FitClientArea();
    // A scroll range to keep: the form scrolls, or did.
    bool HasScrollRange() const { return scroll_ || Scrolls(); }

    String caption_;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    // The user minimised the window (the window manager offers it on every window) from this
    // state; the next show brings it back in it.
    bool userMinimized_ = false;
    TWindowState stateBeforeMinimize_ = wsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    bool autoScroll_ = true;
    std::unique_ptr<TIcon> icon_;
    mutable QWidget* content_ = nullptr;
    class QScrollArea* scroll_ = nullptr;
    bool applying_ = false;
    long shownSerial_ = 0; // when the window was last made visible
    unsigned changes_ = 0; // recorded by the handler running now
    std::unique_ptr<vcl::InputGrab> grab_;
    std::function<bool()> holdRule_;
    std::function<bool()> coverRule_;
    TControl* coverTarget_ = nullptr;
};
