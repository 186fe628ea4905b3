#pragma once
// The first-start marker and the seeding of the ten default destinations.
// The marker lives in $XDG_STATE_HOME/morivan/ (default ~/.local/state/morivan/).

#include "vcl/core/System.h"

#include <array>

inline constexpr std::array<const char*, 10> kDefaultDestinations = {
    "社長室", "総務部", "経理部", "営業部",       "技術部",
    "会議室", "応接室", "食事中", "ティータイム", "お手洗い"};

bool FirstStartMarkerPresent();
void RecordFirstStartMarker();

// When the marker is absent: records it, then writes the ten defaults to Data1-A to
// Data10-A. A failed write raises the settings file's write error at that write.
void SeedDefaultDestinations();
