// Fuzz target for the profile reader and editor: any bytes as a file, looked up and written
// to under a few names. Besides not crashing, the rules must hold: a read gives at most the
// limit and a prefix of the full value, a write reads back as written, leaves every other key
// as it was, and a second equal write changes nothing.

#include "vcl/core/IniFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct Name {
    std::string_view section, key;
};

// CP932 names the program uses, names whose trail bytes look like ASCII (ゾ ends in ']',
// ア in 'A', ヂ in 'a'), the section with the empty name (the lines before the first
// header), and names with a bracket and a semicolon in them.
constexpr Name kNames[] = {
    {"MORIVAN", "Data1-A"},   {"MORIVAN", "Data10-B"},  {"PW", "LOCK"},  {"pw", "lock2"},
    {"\x83\x5d", "\x83\x41"}, {"\x83\x5d", "\x83\x61"}, {"", "Data1-A"}, {"a]b", ";k"},
};

// Values that the read rules give back unchanged.
constexpr std::string_view kValues[] = {
    "x",
    "",
    "\x8e\xd0\x92\xb7\x8e\xba",
    "a = b",
    "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
    "\x83\x5d]",
    "x\"",
};

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const Name& name = kNames[data[0] % std::size(kNames)];
    const std::string_view value = kValues[(data[1] >> 4) % std::size(kValues)];
    const std::size_t smallLimit = data[1] & 0x0F;
    const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);

    auto full = profile::Lookup(file, name.section, name.key);
    if (full) {
        Check(full->size() <= profile::kReadLimit);
        auto small = profile::Lookup(file, name.section, name.key, smallLimit);
        Check(small && small->size() <= smallLimit && full->compare(0, small->size(), *small) == 0);
    }

    auto updated = profile::Update(file, name.section, name.key, value);
    if (!updated)
        return 0;
    Check(profile::Lookup(*updated, name.section, name.key) == std::string(value));
    for (const Name& other : kNames) {
        if (&other != &name)
            Check(profile::Lookup(*updated, other.section, other.key) ==
                  profile::Lookup(file, other.section, other.key));
    }
    Check(profile::Update(*updated, name.section, name.key, value) == updated);
    return 0;
}
