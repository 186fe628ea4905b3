#pragma once
// The program's hold on the input and its black covers over every monitor.
//
// The hold is one period for the whole program: it begins when the first form's hold rule
// asks for it and ends only when, after all rules are applied, none does. Forms that take over
// from one another inside that period leave nothing free in between: the keyboard and the
// pointer are grabbed on the root window for the whole period (owner events, so the program's
// own windows work as usual), and black covers lie over every monitor under the holding forms,
// so that neither input nor the desktop gets through at a hand-over.
//
// Outside a hold, a form may ask for the monitors other than its own to be covered (the away
// display, which doubles as a screen saver); a click on such a cover is a click on a control
// the form names. Covers follow monitors that come, go or change their size.

#include "vcl/Forms.h"
#include "vcl/InputGrab.h"
#include "vcl/Layer.h"

#include <QGuiApplication>
#include <QWidget>

#include <vector>

class TControl;

namespace vcl::shield {

// A form's hold joins the period, or leaves it (told igsNone at once). Leaving never ends the
// period by itself: Settle decides, once every rule has been applied.
void Join(InputGrab* member);
void Leave(InputGrab* member);
// A member's window has been shown: it goes on top of the others and gets the focus.
void Shown(InputGrab* member);

// A form's rule for covering the other monitors holds (on) or not; a click on a cover is then a
// click on clickTarget.
void SetCover(TForm* form, TControl* clickTarget, bool on);
struct CoverAsk {
    TForm* form;
    TControl* clickTarget;
    bool on;
};

// After every update of the forms' rules, with what their cover rules asked, in the order they
// were applied: begins or ends the period, puts the covers where they belong. Without asks, as
// the rules stand (a monitor changed, the windows were shown).
void Settle(const std::vector<CoverAsk>& asks);
void Settle();

// The monitor a form's window is on (the primary one while it has none).
inline QScreen* ScreenOf(const TForm* form) {
    const QWidget* window = form ? form->Window() : nullptr;
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The ask changes the cover that stands.
inline bool Asks(const Layer::HoldStanding& h, const CoverAsk& ask) {
    return ask.on ? ask.form != h.coverForm || ask.clickTarget != h.clickTarget
                  : ask.form == h.coverForm;
}

// Whether a settle has anything to do, read where it would be called: a form joined or left
// the hold, a cover rule asks for another cover, the covering form's window is on another
// monitor than its covers left free; and always on Wayland, whose hold surfaces show the window
// in front anew after each pass.
inline bool Unsettled() {
    const Layer::HoldStanding& h = TheLayer().hold;
    return h.unsettled || System().Kind() == Platform::Wayland ||
           (h.coverForm && ScreenOf(h.coverForm) != h.coveredScreen);
}
inline bool Unsettled(const std::vector<CoverAsk>& asks) {
    for (const CoverAsk& ask : asks)
        if (Asks(TheLayer().hold, ask))
            return true;
    return Unsettled();
}

// A window of the program repaints during the period (the event loop is awake anyway, a
// blinking caret twice a second): the lock's guard is pinged if a ping is due, and a renewal
// of the grab due within moments is made, on this wake rather than on wakes of their own.
void PeriodRepaints();

// Told whenever a form joins or leaves the period (the application object follows the holds
// at the next turn of the event loop).
void OnMembersChanged(std::function<void()> told);

// Whether the hold period runs.
bool Holding();

// Makes in advance, off the start's way, what the first hold would otherwise make as it begins:
// a cover for each monitor (its window made, black, not shown) and whatever the window system
// loads for its first hold. The first hold then puts the screen under its covers as fast as a
// later one. Nothing is shown or held.
void Prepare();

} // namespace vcl::shield
