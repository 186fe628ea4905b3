#pragma once
// What happens before the program starts: --help and --version answer and end it, anything
// else on the command line is refused, and without a display it says so. None of this touches
// the display or the settings; no option changes what the program does once started.

// Called first in main: the exit status when the program ends here, or -1 to start it.
int CheckStart(int argc, char* argv[]);

// Called once the guard runs: the exit status when a board already runs on this display for
// this user (it has come to the front, or does not answer), or -1 to start this one.
int JoinRunningBoard();
