/*
 * Points the two shared icon names at the compiled-in XPM pictures.
 */
#include "resources/Icons.h"

#include "resources/signpost_dark.xpm"
#include "resources/signpost_silver.xpm"

const char* const* SignpostOnDarkGrey = signpost_dark_xpm;
const char* const* SignpostOnSilver = signpost_silver_xpm;
