// The profile rules as one table: the file before, the reads and writes made through
// TIniFile on the bare name, and the file after, byte for byte. File bytes are CP932 written
// out as escapes, independent of the converter under test.

#include "support/Files.h"
#include "support/TempHome.h"
#include "vcl/core/IniFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// CP932 bytes of some characters, and their UTF-8.
const std::string kShachoshitsuSjis = "\x8e\xd0\x92\xb7\x8e\xba"; // 社長室
// The trail byte 0x5d is an ASCII ']', so a section name holding this character shows whether the
// search for the closing bracket goes by characters. A search by bytes would cut [ゾ] in the middle
// of the character.
const std::string kZoSjis = "\x83\x5d";                           // ゾ: trail byte is ']'
// This name and kDiSjis share the lead byte 0x83 and differ only in 0x41 against 0x61, which is
// 'A' against 'a'. A comparison that folds ASCII case byte by byte would take the two for one key.
const std::string kASjis = "\x83\x41";                            // ア: trail byte is 'A'
const std::string kDiSjis = "\x83\x61";                           // ヂ: trail byte is 'a'
// Trimming must leave this two-byte space alone, so a value that starts and ends with it reads
// back with both in place.
const std::string kIdeographicSpaceSjis = "\x81\x40";
// UTF-8 of U+FFFD, expected in a read wherever the file's bytes do not decode as CP932. It never
// stands in a before or after, because the file keeps its own bytes.
const std::string kFffd = "\xEF\xBF\xBD";

// One call on the settings file. The rows build these with R, W and F, and the test makes a new
// TIniFile for each one.
struct Op {
    enum Kind { Read, Write, WriteFails } kind;
    // Names go to TIniFile exactly as the row gives them, blanks and line breaks included, because
    // several rows test how such names are treated.
    std::string section, key;
    std::string value; // Read: the expected result; Write and WriteFails: the value written
};

// The test reads with an empty default, so an expected "" fits a missing key as well as a key with
// an empty value. A row that must tell them apart shows it in its after bytes.
Op R(std::string s, std::string k, std::string expected) {
    return {Op::Read, std::move(s), std::move(k), std::move(expected)};
}
// A write that must not throw. What it did shows in later reads of the row and in the after bytes.
Op W(std::string s, std::string k, std::string v) {
    return {Op::Write, std::move(s), std::move(k), std::move(v)};
}
// A write that must be refused with an exception and leave the file byte for byte as it was just
// before the call.
Op F(std::string s, std::string k, std::string v) {
    return {Op::WriteFails, std::move(s), std::move(k), std::move(v)};
}

// One row of the table. The operations run in order on the same file, so each sees what the
// earlier ones left. The optionals keep a missing file apart from an empty one.
struct Case {
    const char* name;
    std::optional<std::string> before; // nothing: no file
    std::vector<Op> ops;
    std::optional<std::string> after; // nothing: still no file
};

// A count of zero or less gives an empty string. The count is of whole strings: 200 times the six
// bytes of kShachoshitsuSjis makes 1200 bytes and never a split character.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// File bytes that hold a NUL need the s suffix, or the string would end at that NUL. Some literals
// are cut in two to end an escape: "\x80" "b" joined would read b as a hex digit, and "\0" "34"
// joined would become the single octal escape \034. The table must stay below the byte strings it
// uses, since objects at this level are initialised in the order of their definition.
const std::vector<Case> kCases = {
    {"MissingFileReadsEmptyAndTouchesNothing",
     std::nullopt,
     {R("MORIVAN", "Data1-A", ""), R("PW", "LOCK", "")},
     std::nullopt},
    {"FirstWriteCreatesFileWithCrlf",
     std::nullopt,
     {W("MORIVAN", "Data1-A", "社長室"), R("MORIVAN", "Data1-A", "社長室")},
     "[MORIVAN]\r\nData1-A=" + kShachoshitsuSjis + "\r\n"},
    {"NewSectionAtEndWithoutBlankLineAndFinalBreakAdded",
     "[MORIVAN]\r\nData1-A=x",
     {W("PW", "LOCK", "abc")},
     "[MORIVAN]\r\nData1-A=x\r\n[PW]\r\nLOCK=abc\r\n"},
    {"NewKeyAfterLastLineOfItsSection",
     "[MORIVAN]\r\nData1-A=x\r\n; note\r\n\r\n[PW]\r\nLOCK=\r\n",
     {W("MORIVAN", "Data1-B", "y"), W("PW", "Other", "z")},
     "[MORIVAN]\r\nData1-A=x\r\n; note\r\nData1-B=y\r\n\r\n[PW]\r\nLOCK=\r\nOther=z\r\n"},
    {"NewKeyUnderHeaderThatEndsTheFile", "[PW]", {W("PW", "LOCK", "v")}, "[PW]\r\nLOCK=v\r\n"},
    {"WriteChangesOnlyTheKeysLineAndKeepsItsSpelling",
     "; mine\r\n[morivan]\r\n  dAtA1-a = old \r\nOther = keep  \r\n",
     {W("MORIVAN", "Data1-A", "new"), R("MORIVAN", "DATA1-A", "new"),
      R("Morivan", "other", "keep")},
     "; mine\r\n[morivan]\r\ndAtA1-a=new\r\nOther = keep  \r\n"},
    {"BlanksTrimmedAroundNamesEqualsValuesAndInsideBrackets",
     "[ \t"
     "MORIVAN\x0b ]\r\n \t\x1a"
     "Data1-A \f=\t value \x1a\r\n",
     {R("MORIVAN", "Data1-A", "value")},
     "[ \t"
     "MORIVAN\x0b ]\r\n \t\x1a"
     "Data1-A \f=\t value \x1a\r\n"},
    {"IdeographicSpaceIsNoBlank",
     "[MORIVAN]\r\nData1-A=" + kIdeographicSpaceSjis + "x" + kIdeographicSpaceSjis + "\r\n",
     {R("MORIVAN", "Data1-A", "　x　")},
     "[MORIVAN]\r\nData1-A=" + kIdeographicSpaceSjis + "x" + kIdeographicSpaceSjis + "\r\n"},
    {"LeadingBlanksOfWrittenValueDropped",
     std::nullopt,
     {W("S", "k", " \t x y  "), R("S", "k", "x y")},
     "[S]\r\nk=x y  \r\n"},
    {"OnePairOfSameQuotesRemoved",
     "[S]\r\na=\"q\"\r\nb='q'\r\nc=\"q'\r\nd=\"\r\ne=\"\"\r\nf=\"a\"b\"\r\ng= \"  q  \" \r\n",
     {R("S", "a", "q"), R("S", "b", "q"), R("S", "c", "\"q'"), R("S", "d", "\""), R("S", "e", ""),
      R("S", "f", "a\"b"), R("S", "g", "  q  ")},
     "[S]\r\na=\"q\"\r\nb='q'\r\nc=\"q'\r\nd=\"\r\ne=\"\"\r\nf=\"a\"b\"\r\ng= \"  q  \" \r\n"},
    {"ValueSplitAtFirstEquals",
     "[S]\r\nk = a = b\r\n",
     {R("S", "k", "a = b"), R("S", "k = a", "")},
     "[S]\r\nk = a = b\r\n"},
    {"SemicolonLinesAreOrdinaryKeyLines",
     "[MORIVAN]\r\n;Data1-A=x\r\n  ;k = y\r\n; note\r\n",
     {R("MORIVAN", ";Data1-A", "x"), R("MORIVAN", "Data1-A", ""), R("MORIVAN", ";k", "y"),
      R("MORIVAN", "; note", ""), W("MORIVAN", ";Data1-A", "z"), W("MORIVAN", "Data1-A", "v")},
     "[MORIVAN]\r\n;Data1-A=z\r\n  ;k = y\r\n; note\r\nData1-A=v\r\n"},
    {"FirstOfRepeatedSectionAndKeyWinsAndIsWritten",
     "[S]\r\nk=1\r\nk=2\r\n[T]\r\n[s]\r\nk=3\r\nj=4\r\n",
     {R("S", "k", "1"), R("S", "j", ""), W("S", "k", "9"), W("S", "j", "5")},
     "[S]\r\nk=9\r\nk=2\r\nj=5\r\n[T]\r\n[s]\r\nk=3\r\nj=4\r\n"},
    {"NulEndsItsValueAndTheLinesAfterItAreRead",
     "[S]\r\na=12\0"
     "34\r\nb=2\r\n[T]\r\nc=3\r\n"s,
     {R("S", "a", "12"), R("S", "b", "2"), R("T", "c", "3"), W("S", "b", "x"), W("U", "d", "4"),
      R("S", "a", "12"), R("S", "b", "x"), R("T", "c", "3"), R("U", "d", "4")},
     "[S]\r\na=12\0"
     "34\r\nb=x\r\n[T]\r\nc=3\r\n[U]\r\nd=4\r\n"s},
    {"NulEndsTheTextOfItsLineOnly",
     "[S]\r\n\0b=2\r\nc=3\r\nd=4\0junk"s,
     {R("S", "b", ""), R("S", "c", "3"), R("S", "d", "4"), W("S", "e", "5"), W("S", "c", "6"),
      R("S", "e", "5")},
     "[S]\r\n\0b=2\r\nc=6\r\nd=4\0junk\r\ne=5\r\n"s},
    {"LfOnlyFile",
     "[S]\na=1\nb=2\n",
     {R("S", "a", "1"), R("S", "b", "2"), W("S", "a", "9"), W("S", "c", "3")},
     "[S]\na=9\r\nb=2\nc=3\r\n"},
    {"CrOnlyFile",
     "[S]\ra=1\rb=2",
     {R("S", "a", "1"), R("S", "b", "2"), W("S", "b", "x")},
     "[S]\ra=1\rb=x\r\n"},
    {"Utf8BomFileIsUtf8BothWaysAndKeepsItsBom",
     "\xEF\xBB\xBF[MORIVAN]\r\nData1-A=社長室\r\nData2-A=😀\r\n",
     {R("MORIVAN", "Data1-A", "社長室"), R("MORIVAN", "Data2-A", "?"),
      W("MORIVAN", "Data1-B", "会議室")},
     "\xEF\xBB\xBF[MORIVAN]\r\nData1-A=社長室\r\nData2-A=😀\r\nData1-B=会議室\r\n"},
    {"ReadReturnsAtMost1023BytesNeverHalfACharacter",
     "[S]\r\nlong=" + std::string(1500, 'x') + "\r\nfits=x" + Repeat(kShachoshitsuSjis, 200) +
         "\r\ncut=xx" + Repeat(kShachoshitsuSjis, 200) + "\r\n",
     {R("S", "long", std::string(1023, 'x')),
      // 1 + 511 * 2 = 1023 bytes: whole characters up to the limit.
      R("S", "fits", "x" + Repeat("社長室", 170) + "社"),
      // 2 + 510 * 2 = 1022: the 511th character would end at byte 1024.
      R("S", "cut", "xx" + Repeat("社長室", 170))},
     "[S]\r\nlong=" + std::string(1500, 'x') + "\r\nfits=x" + Repeat(kShachoshitsuSjis, 200) +
         "\r\ncut=xx" + Repeat(kShachoshitsuSjis, 200) + "\r\n"},
    {"BytesThatAreNotCp932ReadAsReplacementAndStayOnWrite",
     "[S]\r\nbad=a\x80"
     "b\x85\x40"
     "c\xff\r\n",
     {R("S", "bad", "a" + kFffd + "b" + kFffd + "c" + kFffd), W("S", "good", "1")},
     "[S]\r\nbad=a\x80"
     "b\x85\x40"
     "c\xff\r\ngood=1\r\n"},
    {"TrailBytesOfDoubleByteNamesAreNoAscii",
     "[" + kZoSjis + "]\r\n" + kASjis + "=1\r\n",
     {R("ゾ", "ア", "1"), R("ゾ", "ヂ", ""), W("ゾ", "ヂ", "2"), R("ゾ", "ヂ", "2")},
     "[" + kZoSjis + "]\r\n" + kASjis + "=1\r\n" + kDiSjis + "=2\r\n"},
    {"EmptyValueAndMissingKeyReadAlikeAndEmptyWriteKeepsTheKey",
     "[MORIVAN]\r\nData3-B=\r\n",
     {R("MORIVAN", "Data3-B", ""), R("MORIVAN", "Data4-B", ""), W("MORIVAN", "Data1-A", ""),
      R("MORIVAN", "Data1-A", "")},
     "[MORIVAN]\r\nData3-B=\r\nData1-A=\r\n"},
    {"LineWithoutEqualsIsAKeyAndHeaderWithoutBracketIsNoSection",
     "[S]\r\nflag\r\n[T\r\nk=1\r\n",
     {R("S", "flag", ""), R("S", "k", "1"), R("T", "k", ""), W("S", "flag", "on")},
     "[S]\r\nflag=on\r\n[T\r\nk=1\r\n"},
    {"KeysBeforeTheFirstSectionBelongToTheEmptyName",
     "k=1\r\n\r\n[S]\r\n",
     {R("", "k", "1"), R(" ", "k", "1"), R("S", "k", ""), W("S", "k", "2"), W("", "j", "3"),
      W("", "k", "4"), R("", "j", "3")},
     "k=4\r\nj=3\r\n\r\n[S]\r\nk=2\r\n"},
    {"EmptySectionNameWritesAtTheTopWithoutAHeader",
     "\xEF\xBB\xBF[S]\r\nk=1\r\n",
     {W("", "k", "0"), R("", "k", "0"), R("S", "k", "1")},
     "\xEF\xBB\xBFk=0\r\n[S]\r\nk=1\r\n"},
    {"EmptySectionNameOnAMissingFile", std::nullopt, {W("", "k", "v")}, "k=v\r\n"},
    {"SectionNameRunsToTheLastBracketOfItsLine",
     "[a]b]\r\nk=1\r\n[c] x ] tail\r\nj=2\r\n[d]" + kZoSjis + "\r\ni=3\r\n",
     {R("a]b", "k", "1"), R("a", "k", ""), R("c] x", "j", "2"), R("c", "j", ""),
      // The trail byte of ゾ is no bracket: the last one is before it.
      R("d", "i", "3"), W("e]f", "h", "4"), R("e]f", "h", "4")},
     "[a]b]\r\nk=1\r\n[c] x ] tail\r\nj=2\r\n[d]" + kZoSjis + "\r\ni=3\r\n[e]f]\r\nh=4\r\n"},
    {"CallerNamesAreComparedWithoutTheirBlanks",
     "[MORIVAN]\r\nData1-A=x\r\n",
     {R(" MORIVAN\t", "\tData1-A ", "x"), W("  MORIVAN ", " Data1-A  ", "y"),
      R("MORIVAN", "Data1-A", "y")},
     "[MORIVAN]\r\nData1-A=y\r\n"},
    {"CreatedNamesDropOnlyTheirLeadingBlanks",
     std::nullopt,
     {W(" \tS ", "  k ", "v"), W(" S", " j", "w"), R("S", "k", "v"), R("S", "j", "w")},
     "[S ]\r\nk =v\r\nj=w\r\n"},
    {"LineBreaksAndForeignCharactersAreRefusedAndWriteNothing",
     "[S]\r\nk=1\r\n",
     {F("S", "k", "a\r\nb"), F("S", "k", "a\nb"), F("S", "k", "a\r"), F("S", "k\nx", "1"),
      F("S\r", "k", "1"), F("S", "k", "😀"), F("S", "k", "a\0b"s), R("S", "k", "1")},
     "[S]\r\nk=1\r\n"},
};

// A failing row is named, not dumped as bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The fixture holds no state. Each row runs as a test of its own with its own TempHome, so rows
// cannot affect one another.
class ProfileRules : public testing::TestWithParam<Case> {};

// Puts the row's starting file in place, runs its operations through TIniFile, then compares the
// whole file and looks for leftovers in the folder. Comparing whole files also catches a read that
// rewrites something.
TEST_P(ProfileRules, FileBeforeOperationsFileAfter) {
    const Case& c = GetParam();
    TempHome home;
    if (c.before)
        PutFile(home.SettingsPath(), *c.before);
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
        const Op& op = c.ops[i];
        // Many operations of a row share the same check lines, so the trace tells which one
        // failed. Indexes count from 0, in the order of the row.
        SCOPED_TRACE("operation " + std::to_string(i) + " [" + op.section + "] " + op.key);
        // A new object for each operation means a later read cannot be answered from something the
        // previous object kept. The name has no slash, so it resolves to the settings folder.
        TIniFile* ini = new TIniFile("MORIVAN.ini");
        switch (op.kind) {
        case Op::Read:
            EXPECT_EQ(ini->ReadString(op.section, op.key, ""), op.value);
            break;
        case Op::Write:
            EXPECT_NO_THROW(ini->WriteString(op.section, op.key, op.value));
            break;
        case Op::WriteFails: {
            // Taken right before the call and not from the row's before, so that a refused write
            // may also follow successful ones.
            auto before = FileBytes(home.SettingsPath());
            try {
                ini->WriteString(op.section, op.key, op.value);
                // This records the failure without leaving the test, so the file is still compared
                // below and the object is still freed.
                ADD_FAILURE() << "the write did not fail";
            } catch (const Exception& e) {
                // The refusal names the file as the caller gave it, without its folder.
                // EXPECT_STREQ compares the text and not the pointers.
                EXPECT_STREQ(e.what(), "MORIVAN.ini に書き込めません");
            }
            EXPECT_EQ(FileBytes(home.SettingsPath()), before);
            break;
        }
        }
        // The catch above ends the expected exception, so a refused write reaches this line too.
        ini->Free();
    }
    // When the row expects no file, an empty one is a failure as well.
    EXPECT_EQ(FileBytes(home.SettingsPath()), c.after);
    // Such a row only looked for values in a missing file, and looking must not even create the
    // folder.
    if (!c.before && !c.after) {
        EXPECT_FALSE(fs::exists(home.ConfigDir())) << "a read created the folder";
    }
    // Nothing but the file and its lock file stays behind.
    if (fs::exists(home.ConfigDir())) {
        // Erasing a name that is not in the set does nothing, so the settings file and the lock
        // file are allowed here but not required. A temporary file left by a write would remain in
        // the set.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(home.ConfigDir()))
            names.insert(e.path().filename());
        names.erase("MORIVAN.ini");
        names.erase(".MORIVAN.ini.lock");
        // The message after << is evaluated only when the check fails, that is when the set has an
        // element. On an empty set begin() must not be dereferenced.
        EXPECT_TRUE(names.empty()) << "left behind: " << *names.begin();
    }
}

// The row's name becomes part of the test's name, so a new row needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ProfileRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Where the files live and with which modes.
TEST(ProfilePlace, BareNameLivesInPrivateFolderUnderXdgConfigHome) {
    TempHome home;
    TIniFile("MORIVAN.ini").WriteString("S", "k", "v");
    struct stat st;
    // A failed stat leaves st without usable values, so the test stops here instead of checking
    // them.
    ASSERT_EQ(stat(home.ConfigDir().c_str(), &st), 0);
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits. For a regular file 0100600 & 07777 gives 0600.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(home.SettingsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A folder and a file that others could read (made so by hand, a copy, a restore) are private
// again after the next write; the folders above the program's own are the user's business.
TEST(ProfilePlace, AWriteLeavesTheFileAndItsFolderPrivate) {
    struct Modes {
        mode_t folder, file;
    };
    // The first two pairs are open in both places. In the third only the file is too open and in
    // the fourth only the folder, so tightening one must not depend on the other needing it.
    for (const Modes found :
         {Modes{0755, 0644}, Modes{0777, 0666}, Modes{0700, 0640}, Modes{0750, 0600}}) {
        SCOPED_TRACE(testing::Message() << std::oct << found.folder << " " << found.file);
        TempHome home;
        PutFile(home.SettingsPath(), "[S]\r\nk=v\r\n");
        // chmod sets exactly these modes whatever the umask is. The parent gets a known mode too,
        // so that the check below can tell whether the write changed it.
        chmod(home.ConfigDir().parent_path().c_str(), 0755);
        chmod(home.ConfigDir().c_str(), found.folder);
        chmod(home.SettingsPath().c_str(), found.file);
        // The value differs from the stored one, so the write has a real change to make.
        TIniFile("MORIVAN.ini").WriteString("S", "k", "w");
        struct stat st;
        ASSERT_EQ(stat(home.SettingsPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(stat(home.ConfigDir().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(stat(home.ConfigDir().parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u) << "XDG_CONFIG_HOME stays as it was";
        EXPECT_EQ(FileBytes(home.SettingsPath()), "[S]\r\nk=w\r\n");
    }
}

// An empty and a relative XDG_CONFIG_HOME both count as not set, and the folder is then found
// under HOME.
TEST(ProfilePlace, WithoutXdgConfigHomeTheFolderIsUnderHomeDotConfig) {
    TempHome home;
    // Copied into a string, because the pointer from getenv may no longer be valid after the
    // setenv below.
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    // HOME has to point into the temporary tree before the first write, or the fallback would
    // write to the real home folder.
    setenv("HOME", (home.Root() / "user").c_str(), 1);
    for (const char* xdg : {"", "relative/dir"}) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + xdg);
        setenv("XDG_CONFIG_HOME", xdg, 1);
        // The second pass finds the file of the first and replaces its value: k= becomes
        // k=relative/dir in the same place.
        TIniFile("MORIVAN.ini").WriteString("S", "k", xdg);
        EXPECT_EQ(FileBytes(home.Root() / "user/.config/morivan/MORIVAN.ini"),
                  "[S]\r\nk=" + std::string(xdg) + "\r\n");
        // With "-" as the default, the first pass shows that a key with an empty value gives ""
        // and not the default.
        EXPECT_EQ(TIniFile("MORIVAN.ini").ReadString("S", "k", "-"), xdg);
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// The slash in the name decides: the file is used where the path says, and the settings folder is
// not even created.
TEST(ProfilePlace, NameWithSlashIsAPath) {
    TempHome home;
    const fs::path path = home.Root() / "elsewhere.ini";
    TIniFile ini(path.string());
    EXPECT_EQ(ini.FileName(), path.string());
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(FileBytes(path), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    EXPECT_FALSE(fs::exists(home.ConfigDir()));
}

// A write that simply put a new file in place of the old name would replace the link and leave the
// target unchanged. Both sides are checked for that reason.
TEST(ProfilePlace, SymbolicLinkStaysALinkAndItsTargetIsWritten) {
    TempHome home;
    const fs::path target = home.Root() / "dotfiles" / "MORIVAN.ini";
    PutFile(target, "[S]\r\nk=1\r\n");
    // The target lies in another folder, so putting it there has not made the settings folder,
    // which must exist before the link can.
    fs::create_directories(home.ConfigDir());
    fs::create_symlink(target, home.SettingsPath());
    TIniFile("MORIVAN.ini").WriteString("S", "k", "2");
    // is_symlink looks at the entry itself, where exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(home.SettingsPath()));
    EXPECT_EQ(FileBytes(target), "[S]\r\nk=2\r\n");
}

// The functions under TIniFile: the count of bytes copied, the default, the buffer size.
TEST(ProfileFunctions, CopyValueOrDefaultCutToTheBuffer) {
    TempHome home;
    PutFile(home.SettingsPath(), "[MORIVAN]\r\nData1-A=" + kShachoshitsuSjis + "\r\n");
    char buffer[1024];
    // Three characters of two bytes each give 6. The count leaves out the terminating NUL.
    EXPECT_EQ(
        GetPrivateProfileStringA("MORIVAN", "Data1-A", "", buffer, sizeof buffer, "MORIVAN.ini"),
        6u);
    // These functions hand out the CP932 bytes of the file, while ReadString returns the same
    // value as UTF-8.
    EXPECT_EQ(std::string(buffer), kShachoshitsuSjis);
    // Room for 3 bytes: one whole character, never half of the second.
    EXPECT_EQ(GetPrivateProfileStringA("MORIVAN", "Data1-A", "", buffer, 4, "MORIVAN.ini"), 2u);
    EXPECT_EQ(std::string(buffer), kShachoshitsuSjis.substr(0, 2));
    // The key is missing, so the default is copied and its length is returned, just as for a
    // stored value.
    EXPECT_EQ(GetPrivateProfileStringA("MORIVAN", "Data2-A", "dflt", buffer, sizeof buffer,
                                       "MORIVAN.ini"),
              4u);
    EXPECT_EQ(std::string(buffer), "dflt");

    // At this level success is a nonzero result and a refusal is 0, with no exception thrown. The
    // refused second write must leave LOCK at x, which the file comparison confirms.
    EXPECT_NE(WritePrivateProfileStringA("PW", "LOCK", "x", "MORIVAN.ini"), 0);
    EXPECT_EQ(WritePrivateProfileStringA("PW", "LOCK", "a\nb", "MORIVAN.ini"), 0);
    EXPECT_EQ(FileBytes(home.SettingsPath()),
              "[MORIVAN]\r\nData1-A=" + kShachoshitsuSjis + "\r\n[PW]\r\nLOCK=x\r\n");
}

} // namespace
