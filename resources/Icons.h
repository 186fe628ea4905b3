#pragma once
// The signpost icon: a yellow sign with a black arrow pointing left, 32 x 32, 16 colours.

// On a dark grey ground: the icon of the main window, the password dialog, the notice menu
// and the introduction window.
extern const char* const* SignpostOnDarkGrey;
// On a silver ground: the program's own icon, the lock window and the version window.
extern const char* const* SignpostOnSilver;
