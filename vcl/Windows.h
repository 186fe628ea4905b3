#pragma once
// The two user functions the program calls.

// Raises (true) or lowers (false) the display count, starting at 0, and returns the new
// count; the pointer is hidden over the program's windows while the count is below 0.
int ShowCursor(bool bShow);

// Rings the display's bell (type 0: the default sound).
bool MessageBeep(unsigned uType);
