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
