#pragma once
// --autostart on|off: the XDG autostart entry that starts the board at login,
// $XDG_CONFIG_HOME/autostart/<the menu entry's id>.desktop. No display is needed.

// Writes the entry (atomically: a crash leaves the old one or the new one) or removes it, and
// says so on stdout; false, said on stderr with the path and the reason, when it cannot.
bool SetAutostart(bool on);
