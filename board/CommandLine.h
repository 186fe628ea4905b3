#pragma once
// What happens before the program starts: --help and --version answer and end it, anything
// else on the command line is refused, and without a display it says so. None of this touches
// the display or the settings; no option changes what the program does once started.

// Called first in main: the exit status when the program ends here, or -1 to start it.
int CheckStart(int argc, char* argv[]);
