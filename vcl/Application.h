#pragma once
// The application object: the forms made by CreateForm, the event loop, error display, and the
// moments after a handler at which the forms' input holds are brought up to date.

#include "vcl/Classes.h"

#include <vector>

class TForm;
namespace vcl::shield {
struct CoverAsk;
}

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Prepares the platform (creates the Qt application on first use).
    void Initialize();

    void SetTitle(const String& value);

    // The names a desktop ties the windows to its entry and icon by: the entry's file name
    // without ".desktop" (a Wayland window's app id) and the windows' class (WM_CLASS), which
    // the entry names as StartupWMClass. Set before the first window is made.
    void SetDesktopEntry(const String& fileName, const String& windowClass);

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
    // The program's window in front comes up and takes the focus (a minimized one restored),
    // unless the program holds the input: then its windows are in front already.
    void BringToFront();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // An exception that leaves a handler comes here: OnException when set, otherwise the
    // default error display (a critical message box titled with Title, the message and ".").
    void HandleException(TObject* Sender, const std::exception& E);
    TExceptionEvent OnException;

    // Destroys every form made by CreateForm and forgets the main form (test fixtures).
    void DestroyForms();

    // For TForm and DispatchEvent. Each form's hold rule is applied when a handler has run to
    // its end, just before any form's window maps, and at the next turn of the event loop after
    // a form was shown or hidden outside a handler (the first show, the close box).
    void UpdateInputHolds();
    void FormVisibilityChanged();
    // The rules are being applied, or the apply has applied them: a map needs them not again.
    bool HoldsDecided() const { return updatingHolds_ || holdsFollowed_; }

    // The one place where a handler's window changes reach the window system: when the
    // outermost handler has run to its end, each changed form's window goes to its final state
    // once, with the hold rules applied in between (DispatchEvent). shown: the form was made
    // visible, and so goes in front of the others changed with it.
    void ApplyWindowChanges();

private:
    void FormCreated(TForm* form);
    void FormDestroyed(TForm* form);
    void HoldRuleStated(TForm* form);
    friend class TForm;
    String title_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    std::vector<TForm*> holdingForms_; // the forms with a hold rule, in the order they stated it
    bool terminated_ = false;
    bool holdsPending_ = false;
    bool updatingHolds_ = false;
    bool applyingChanges_ = false;
    bool holdsFollowed_ = false; // the apply has applied the rules: the maps need not again
    std::vector<vcl::shield::CoverAsk> coverAsks_; // the rules' asks for the covers, kept
};

extern TApplication* Application;

// Runs a user event handler; an exception leaving it goes to Application->HandleException.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

// The user's click or choice of a control or a menu item: its OnClick runs when it is enabled.
void DispatchClick(bool enabled, const TNotifyEvent& onClick, TObject* sender);
