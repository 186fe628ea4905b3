#pragma once
// The layer's one testing seam: every hook the testing library (vcl_testing) has into the
// layer's state, and the only one. Implemented by the layer's files that own each part; no
// production header carries a hook, and the program never calls one.

namespace vcl::seam {

// Handlers run so far (the equal-value contract: a setter given the value it has runs none).
long EventCount();

// The window system's answer to a grab: -1 its own, 0 a refusal, 1 a grant (the offscreen
// platform cannot grab at all).
void SetGrabAnswer(int answer);

// The program's hold period lasts, and how many black covers show now.
bool HoldPeriod();
int CoverCount();

// The caret rests after this many milliseconds without input instead of 10 s.
void SetCaretRestAfter(int ms);

// What a fresh copy of the program as the lock's guard runs instead of the program itself
// (nullptr: the program again).
void SetGuardProgram(const char* path);

// The lock guard's watch pings itself once the event loop has not pinged for this many
// milliseconds instead of 10 s (0: 10 s again).
void SetLoopPingSilence(int ms);

} // namespace vcl::seam
