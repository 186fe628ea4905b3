#pragma once
// Forms and the application object.

#include "vcl/Controls.h"

enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
using TBorderStyle = TFormBorderStyle;

using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;
constexpr TBorderIcons biHelp = 8;

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Where a form's hold on the keyboard and the pointer stands.
enum TInputGrabState {
    igsNone,   // not asked for, or the form is hidden
    igsTrying, // asked for; another client holds a grab or the window is not viewable yet
    igsHeld,   // the keyboard and the pointer come only to this form
    igsFailed  // not had within a second, or the window system keeps parts of the desktop out
               // of any hold (Wayland); still tried now and then
};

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

    // Asks to close, as the close box does: OnCloseQuery may refuse; the main form ends the
    // program, any other form is hidden.
    void Close();

    // Holds the keyboard and the pointer for this form while it is visible, as a screen lock
    // needs: keys and clicks meant for other windows, and the window manager's own keys, come
    // to this form, whose controls go on working. A borderless form then also keeps above
    // every other window, also one that bypasses the window manager. A grab that another
    // client holds is waited for up to a second. Hiding the form ends the hold and sets the
    // property back to false.
    bool InputGrab() const { return inputGrab_; }
    void SetInputGrab(bool value);
    TInputGrabState InputGrabState() const { return grabState_; }

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;
    // The hold was had after a wait, could not be had within a second, or was lost.
    TNotifyEvent OnInputGrabChange;

    // Run by TApplication::CreateForm after the global reference is stored.
    void DoCreate();

    QWidget* ClientWidget() const override;

    // The widgets of the form's controls are made when the form first shows, or when one of
    // them is needed before: a window that is never opened costs no widgets.
    bool ControlsMade() const { return controlsMade_; }
    void MakeControls() const;

    // For the layer's Qt side.
    bool CloseRequested(); // the close box or Alt+F4: true when the window may close
    void FocusMovedTo(TWinControl* control);
    void WindowActivated();
    void WindowMoved();        // the window system moved or resized the window
    void ClientResized();      // the client area got a new size
    void WindowStateChanged(); // the user minimized, maximized or restored the window

protected:
    QWidget* CreateWidget() override;
    void SyncWidget() const override;
    void ApplyGeometry() override;
    void ApplyPosition() override;
    void ApplyVisible() override;
    void ApplyColor() override;
    void ApplyFont() override;
    void ChildBoundsChanged() override;
    bool Bordered() const { return borderStyle_ != bsNone; }
    bool Scrolls() const;
    void ApplyWindowFlags();
    void ApplySizeConstraints();
    void ShowWindowNow();
    void UpdateScrollRange();
    void EnsureScrollArea();
    void FocusActiveControl();
    bool CanClose();
    void ActivateNextForm();
    TWinControl* FirstTabControl() const;
    bool BypassesWindowManager() const;
    void ApplyBypass();
    void SyncBypass();
    void ForgetStaleWindowState();
    void Activate();
    unsigned long long NativeWindow() const;
    void StartInputGrab();
    void KeepInputGrab();
    void DropInputGrab();
    void SetGrabState(TInputGrabState state, bool notify);

    String caption_;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TWinControl* activeControl_ = nullptr;
    bool autoScroll_ = true;
    std::unique_ptr<TIcon> icon_;
    mutable QWidget* content_ = nullptr;
    class QScrollArea* scroll_ = nullptr;
    bool applying_ = false;
    mutable bool controlsMade_ = false;
    long shownSerial_ = 0; // when the window was last made visible
    bool inputGrab_ = false;
    unsigned long long bypassedWindow_ = 0; // the native window made override-redirect
    bool remapping_ = false;                // mapping a window made anew again, bypassing
    TInputGrabState grabState_ = igsNone;
    class QTimer* grabTimer_ = nullptr;
    long long grabDeadline_ = 0; // ms of the steady clock: until then a failed try is waited on
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Prepares the platform (creates the Qt application on first use).
    void Initialize();

    const String& Title() const { return title_; }
    void SetTitle(const String& value);

    // Constructs the form, stores it in Reference, then runs its OnCreate. The first form
    // created becomes the main form.
    template <class T> void CreateForm(T*& Reference) {
        Initialize();
        T* form = new T(this);
        Reference = form;
        FormCreated(form);
        form->DoCreate();
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and handles events until it is closed.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // An exception that leaves a handler comes here: OnException when set, otherwise the
    // default error display (a critical message box titled with Title, the message and ".").
    void HandleException(TObject* Sender, const std::exception& E);
    TExceptionEvent OnException;

    // Runs once forms have been shown or hidden, when the handler that did it has finished (or
    // at the next turn of the event loop for changes outside handlers), so that it sees where
    // the forms ended and not the steps between.
    TNotifyEvent OnFormVisibilityChange;
    // Runs just before a form's window maps (Sender: the form, already Visible), so that what
    // it decides, such as a hold on the input, is in place at the map itself.
    TNotifyEvent OnFormMapping;

    // Destroys every form made by CreateForm and forgets the main form (test fixtures).
    void DestroyForms();

    void FormVisibilityChanged();     // for TForm
    void NotifyFormVisibility();      // runs OnFormVisibilityChange when a change is pending
    void FormAboutToMap(TForm* form); // runs OnFormMapping (for TForm)

private:
    void FormCreated(TForm* form);
    void FormDestroyed(TForm* form);
    friend class TForm;
    String title_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
    bool visibilityChanged_ = false;
    bool notifyingVisibility_ = false;
    bool notifyingMapping_ = false;
};

extern TApplication* Application;

// Runs a user event handler; an exception leaving it goes to Application->HandleException.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);
