#pragma once
// The layer's own state, in one object: what the layer's files would otherwise keep as statics
// of their own. Included only by the layer and its testing library.
//
// Lifetime: made at its first use, which in the program is Application->Initialize right after
// the Qt application (every control needs the Qt application first); its window system is made
// from the probe at the first use after that. It then lives until the process ends and is never
// destroyed, as the Qt application is not: the root watch's thread and the covers go with the
// process, and no static destructor runs against a Qt that has gone.

#include "vcl/Recording.h"
#include "vcl/WindowSystem.h"

#include <QHash>

#include <memory>
#include <vector>

class QObject;
class QScreen;
class TControl;
class TForm;
class TPopupMenu;

namespace vcl {

namespace shield {
struct State; // vcl/Shield.cpp
}
namespace blanking {
struct State; // vcl/ScreenBlanking.cpp
}

// The handler depth and the recorded controls are its Recording part.
class Layer : public Recording {
public:
    Layer();
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The window system, made from the probe once the Qt application exists; before that a
    // plain one for no display, which is not kept.
    WindowSystem& System() { return system_ ? *system_ : MakeSystem(); }

    // Every handler run, for the equal-value contract's tests.
    long eventCount = 0;
    // Above 0 while the layer itself moves the Qt focus: the forms' ActiveControl stays.
    int focusTrackingPaused = 0;
    // The control that took the left button down; a release over it is its click.
    TControl* pressedControl = nullptr;

    // The user functions' counters: the cursor display count, beeps, whether the pointer is
    // blank now.
    int cursorCount = 0;
    int beeps = 0;
    bool pointerBlank = false;

    // Which control a Qt object mirrors, and which popup menu a QMenu is.
    QHash<const QObject*, TControl*> controls;
    QHash<const QObject*, TPopupMenu*> menus;

    // The hold period and the covers, and the bus's screen saver: each made at its first use
    // by its own file (vcl/Shield.cpp, vcl/ScreenBlanking.cpp), which alone knows its parts.
    shield::State& Shield();
    blanking::State& Blanking();
    // The hold as its last settle left it, kept by vcl/Shield.cpp and read inline
    // (shield::Unsettled), so that a pass calls the shield only with something to settle.
    struct HoldStanding {
        TForm* coverForm = nullptr;       // whose rule covers the other monitors
        TControl* clickTarget = nullptr;  // what a click on a cover is
        QScreen* coveredScreen = nullptr; // the covering form's monitor, left free
        bool unsettled = false;           // a form joined or left the hold, a cover rule changed
    } hold;

    // Test hooks, set only through vcl/testing/ (vcl_testing): the window system's answer to a
    // grab, -1 for its own, 0 for a refusal and 1 for a grant.
    int grabAnswer = -1;

private:
    WindowSystem& MakeSystem();
    template <class T> using Part = std::unique_ptr<T, void (*)(T*)>;
    std::unique_ptr<WindowSystem> system_;
    Part<shield::State> shield_{nullptr, nullptr};
    Part<blanking::State> blanking_{nullptr, nullptr};
};

// The layer's one state object; inline, since every change to a widget reads it.
inline Layer& TheLayer() {
    return static_cast<Layer&>(TheRecording());
}

// The window system, probed once.
inline WindowSystem& System() {
    return TheLayer().System();
}

} // namespace vcl
