#pragma once
// The one seam between the layer and the window system. Everything the layer needs of the
// platform beyond Qt's portable calls is asked of the program's one WindowSystem: the hold on
// the input, the holding windows, the covers' stacking, the away display's fast path, screen
// blanking and the lock's start and end. The platform is probed once, when the window system is
// made (vcl/Layer.h), and read from it everywhere.
//
// Implementations: X11 (vcl/X11WindowSystem.*, with the overlay in vcl/X11Overlay.cpp) and the
// plain one (vcl/WindowSystem.cpp) for the offscreen platform and every platform that has no
// implementation of its own; each plain call does what a platform without the feature needs.

#include "vcl/Recording.h"

#include <functional>
#include <memory>
#include <vector>

class QRect;
class QScreen;
class QWidget;
class TControl;

namespace vcl {

// What the program's windows are on, as probed once.
enum class Platform {
    Offscreen, // Qt's offscreen platform (the widget tests): no screen, no grab, no stacking
    X11,       // an X server of its own
    Xwayland,  // an X server inside a Wayland compositor, which keeps parts of the desktop out
    Wayland,   // Qt's native Wayland platform
    Other      // anything else Qt runs on
};

// A native window (an X window id), 0 for none.
using NativeWindow = unsigned long long;

// A window the program keeps above the others, and where it belongs (no width: wherever it is).
struct KeptWindow {
    NativeWindow window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool takesFocus = false; // the topmost that does keeps the keyboard focus
};

class WindowSystem {
public:
    explicit WindowSystem(Platform platform);
    virtual ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // ---- The probe -----------------------------------------------------------------------

    Platform Kind() const { return platform_; }
    // The platform keeps an order of windows (the offscreen one keeps none).
    bool CanStack() const { return platform_ != Platform::Offscreen; }
    // The program places its own windows on a monitor (a Wayland client does not).
    bool PlacesWindows() const { return platform_ != Platform::Wayland; }
    // A hold on the input keeps everything else out. A Wayland compositor keeps its own
    // shortcuts and other programs' native windows out of any X11 client's reach and grants no
    // X11-style hold to a Wayland client; an implementation with a hold of its own says so.
    virtual bool HoldReachesEverything() const {
        return platform_ != Platform::Wayland && platform_ != Platform::Xwayland;
    }
    // A window can be made to bypass the window manager (X11's override-redirect).
    virtual bool CanBypass() const { return false; }

    // ---- Holding windows -------------------------------------------------------------------

    // The window's native window now (made if need be; Qt's xcb backend makes a new one when
    // the stay-on-top hint changes, which QWidget's own id does not follow), 0 when none.
    virtual NativeWindow Native(QWidget* window) const;
    // The native window now if it has been made, without making it.
    virtual NativeWindow NativeIfMade(QWidget* window) const;
    // The window manager has let go of a window just hidden (or never had it): until then it
    // may still unmap it, or cross the states written for the next map.
    virtual bool Released(NativeWindow) { return true; }
    // Runs then once the window manager has let go of the window, at the latest after a
    // second, from the event loop (never inside this call). Nothing sleeps or polls: the
    // window manager's own event is waited for.
    virtual void WhenReleased(NativeWindow window, std::function<void()> then);
    // An unmapped window bypasses the window manager from its next map (or no longer), and
    // what another window uncovers of it is black at once.
    virtual void SetBypass(NativeWindow, bool) {}
    // Forgets the window manager states (_NET_WM_STATE) that Qt or the window manager left on
    // a hidden window, which Qt would take up again at the next map.
    virtual void ForgetWindowState(NativeWindow) {}
    // A hidden window is to map again: false while the window manager still has it (unless the
    // wait is over: waited); else its states are forgotten, as ForgetWindowState, in one call.
    virtual bool ReadyToMapAgain(NativeWindow, bool) { return true; }
    // Places a window that bypasses the window manager; nothing else places it.
    virtual void Place(NativeWindow, const QRect&) {}
    // Gives the keyboard focus to a viewable window that bypasses the window manager.
    virtual void Focus(NativeWindow) {}
    // Paints a window's uncovered parts black at once (or leaves it to Qt).
    virtual void SetBlackBackground(NativeWindow, bool) {}

    // ---- The grab -----------------------------------------------------------------------

    // Takes the keyboard and the pointer for the program's windows, with owner events, for the
    // whole hold period. True when both were had; whatever could be had is held.
    virtual bool GrabInput() { return false; }
    virtual void UngrabInput() {}
    // How many events the window system has handed the program since the first call. While it
    // stands, nothing has reached the program (no input, no focus change, no map or unmap of its
    // windows), which is all a held grab could have been released by.
    unsigned long EventsSeen();
    // Calls told for each of those events as it arrives, until called with nothing.
    void TellEvents(std::function<void()> told);

    // ---- Covers, restacking and the root watch ---------------------------------------------

    // Keeps the given windows (the covers and the holding windows, bottom to top) above every
    // other client's window, restacking them at once when another window maps or rises above.
    // What another client does to them is undone at once as well: a kept window moved, resized
    // or reparented goes back; one unmapped or destroyed is told to the handler (on the
    // program's thread, which knows whether it still wants the window). An empty list stops
    // watching.
    virtual void KeepOnTop(const std::vector<KeptWindow>&) {}
    // A layer above every other window for the hold, where the window system has one (the X
    // server's Composite overlay window, which it keeps above every other window, those that
    // bypass the window manager included, also while the program is stopped): the covers and
    // the holding windows are made its children. False where there is none; then KeepOnTop's
    // restacking alone keeps them above. The release lets input through the layer again, once
    // the windows are back on the root.
    virtual bool TakeTopLayer() { return false; }
    virtual void ReleaseTopLayer() {}
    // Taken and not released yet: until then no window of the program is in it, and neither
    // the release nor a move back to the root has anything to do.
    bool TopLayerTaken() const { return topLayerTaken_; }
    // Makes a window a child of the top layer (when taken) or of the root again, at x, y.
    virtual void PutInTopLayer(NativeWindow, bool, int, int) {}
    virtual void OnKeptWindowLost(std::function<void(NativeWindow window, bool destroyed)>) {}
    // Maps a window again and raises it.
    virtual void MapRaised(NativeWindow) {}

    // ---- The away display's fast path -------------------------------------------------------

    // Shows the control's move (to its Left and Top) without Qt; false when the scene does not
    // allow it, and the caller moves the Qt widget (vcl/X11Overlay.cpp tells the scenes).
    virtual bool MoveOnOverlay(TControl*) { return false; }
    // Set while the fast path shows (kept in vcl::Recording, read inline whenever a control
    // reaches its widget).
    bool OverlayShown() const { return TheRecording().overlayShown; }
    // Brings Qt's widgets up to date and takes the fast path's windows away.
    virtual void EndOverlay() {}
    // Sends the last move (a move inside a handler waits for the handler's end).
    virtual void FlushOverlay() {}

    // ---- Screen blanking ------------------------------------------------------------------

    // The window system's own screen saver and display power saving, held off and given back
    // as it was. The session bus's screen saver service is the layer's (vcl/ScreenBlanking.*).
    virtual void InhibitBlanking() {}
    virtual void ReleaseBlanking() {}

    // Loads and asks the X server once, ahead of the first hold, what the hold and blanking
    // will use (their libraries and extensions), so that the first hold costs what a later one
    // does.
    virtual void PrepareHold() {}

    // ---- A hold of the window system's own -------------------------------------------------

    // A Wayland compositor can hold for the program, through its session lock or its overlay
    // layer with the input inhibitor (vcl/Wayland.*): what it offers is read once, as the
    // window system is made. Such a hold is asked for as the lock begins and let go as it ends.
    enum class OwnHold { None, Overlay, SessionLock };
    virtual OwnHold OwnHoldOffered() const { return OwnHold::None; }
    enum class OwnHoldState { Off, Asking, Held, Failed };
    virtual OwnHoldState HoldState() const { return OwnHoldState::Off; }
    // Lets go of what is left of a hold refused or lost, before the lock itself ends.
    virtual void LetGoOfHold() {}
    // The hold's surfaces show the given window (the one in front) on the given screen's
    // output, black elsewhere; drawn again at the next turn of the event loop.
    virtual void ShowHolding(QWidget*, QScreen*) {}
    // changed: the hold was had, refused or lost; coverClick: a click on the black of an output
    // other than the front window's.
    virtual void WatchHold(std::function<void()> changed, std::function<void()> coverClick);
    // Asks the window system to leave its own keyboard shortcuts to the window while no hold
    // runs (nullptr: no longer), where it lets a client ask.
    virtual void KeepShortcuts(QWidget*) {}

    // ---- The lock's start and end ---------------------------------------------------------

    // The program's hold period begins or ends (once each, however often the holding forms
    // hand over in between): the guard is told (vcl/core/LockGuard.h), so that the program's end
    // locks the session from now on, and blanking is held off. An implementation that locks
    // the session itself adds its own steps around these.
    virtual void LockBegins();
    virtual void LockEnds();

protected:
    bool topLayerTaken_ = false; // kept by the implementation that has a top layer

private:
    class EventCounter;
    const Platform platform_;
    std::unique_ptr<EventCounter> events_;
};

// The platform Qt runs on, probed once (Xwayland told apart from X11 by the server itself).
Platform ProbePlatform();

// The window system for the platform: X11's own, Wayland's, or the plain one.
std::unique_ptr<WindowSystem> MakeWindowSystem(Platform platform);

} // namespace vcl
