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

#include "vcl/InputGrab.h"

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

// After every update of the forms' rules: begins or ends the period, puts the covers where
// they belong. Costs nothing when nothing changed.
void Settle();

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
