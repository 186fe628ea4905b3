#include "settings/Keys.h"

#include <stdexcept>
#include <string>

namespace {

String SlotKey(int slot, const char* suffix) {
    if (slot < 1 || slot > 10)
        throw std::out_of_range("destination slot " + std::to_string(slot) + " is not 1 to 10");
    return "Data" + std::to_string(slot) + suffix;
}

} // namespace

String DestinationKey(int slot) {
    return SlotKey(slot, "-A");
}

String NoteKey(int slot) {
    return SlotKey(slot, "-B");
}

SettingsFile OpenSettings() {
    return std::make_unique<TIniFile>(kSettingsFileName);
}

String ReadStoredPassword(TIniFile& ini) {
    return ini.ReadString(kPasswordSection, kPasswordKey, "");
}

std::optional<String> ReadPasswordKey(TIniFile& ini) {
    // Every value read comes back as UTF-8, so a default that is not UTF-8 comes back only
    // when there is no value: absence and emptiness told apart without a second read, which
    // could see a different file.
    static const String kAbsent = "\xFF";
    String value = ini.ReadString(kPasswordSection, kPasswordKey, kAbsent);
    if (value == kAbsent)
        return std::nullopt;
    return value;
}
