#pragma once
// The settings file's name, sections and keys, one table for the whole program.

#include "vcl/core/IniFiles.h"

#include <memory>
#include <optional>

inline constexpr const char* kSettingsFileName = "MORIVAN.ini";
inline constexpr const char* kMainSection = "MORIVAN";
inline constexpr const char* kPasswordSection = "PW";
inline constexpr const char* kPasswordKey = "LOCK";

// "Data<N>-A": the destination of slot N (1 to 10).
String DestinationKey(int slot);
// "Data<N>-B": the note of slot N.
String NoteKey(int slot);

// A settings-file object for one handler run; released (the platform's Free) when it goes
// out of scope or is reset, also when a write raises.
using SettingsFile = std::unique_ptr<TIniFile>;
SettingsFile OpenSettings();

// Key "LOCK" of section "PW", read through a handler's settings-file object: the screen
// password's stored form, "" when none is stored.
String ReadStoredPassword(TIniFile& ini);

// The same key as the file holds it now, in one read: "" for a key present with an empty
// value (a password cleared on purpose), nothing when the file is missing or unreadable or
// holds no such section or key.
std::optional<String> ReadPasswordKey(TIniFile& ini);
