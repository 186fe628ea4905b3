// A face's advances and characters read from its file alone: the substitute face as Debian
// installs it, and copies of it damaged or given tables that would move glyphs.

#include "support/Files.h"
#include "vcl/core/FaceFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace {

const char* const kFace = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
const char* const kFamily = "IPAPGothic";

// The file's bytes, served as the reader asks for them.
vcl::FaceBytes Serve(const std::string& file) {
    // The reader keeps a reference to the string, not a copy, so the string must outlive it; a
    // temporary would leave it dangling.
    return [&file](std::uint32_t offset, std::uint32_t length) -> std::optional<std::string> {
        // Testing the offset first keeps the subtraction from wrapping below zero, and no sum is
        // formed that could overflow. With 100 bytes, offset 90 and length 20 are refused because
        // 20 > 10.
        if (offset > file.size() || length > file.size() - offset)
            return std::nullopt;
        return file.substr(offset, length);
    };
}

// Font files store numbers high byte first. The casts to uint8_t keep a byte of 0x80 or more from
// being sign-extended into the higher bits; the caller sees to it that four bytes exist at the
// position.
std::uint32_t U32(const std::string& s, size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

// The table directory entry of a tag, and where the table lies.
struct Entry {
    // Position of the 16-byte directory entry itself, so that a test can rename the table by
    // overwriting its tag.
    size_t record = 0;
    std::uint32_t offset = 0, length = 0;
};

Entry Find(const std::string& file, const std::string& tag) {
    const size_t count = size_t(std::uint8_t(file[4])) << 8 | std::uint8_t(file[5]);
    for (size_t i = 0; i < count; ++i) {
        // Entries follow a 12-byte header: entry 2 starts at 44, with its offset field at 52 and
        // its length at 56.
        const size_t record = 12 + 16 * i;
        if (file.compare(record, 4, tag) == 0)
            return {record, U32(file, record + 8), U32(file, record + 12)};
    }
    // A tag not found gives all zeros; length 0 tells it apart, since record 0 is the start of the
    // file.
    return {};
}

class FaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bytes = FileBytes(kFace);
        // A fatal failure here makes GoogleTest skip the test's body, so the tests can rely on the
        // bytes being loaded.
        ASSERT_TRUE(bytes) << kFace << " (fonts-ipafont-gothic) is missing";
        file = *bytes;
    }
    std::string file;
};

TEST_F(FaceFileTest, TheSubstituteFaceReadsFromItsFile) {
    auto face = vcl::ReadFaceAdvances(std::string(kFace), kFamily);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->unitsPerEm, 2048);
    EXPECT_EQ(face->maxAdvance, 2048) << "full-width characters take the whole em";
    for (char32_t c : {U'A', U' ', U'会', U'ア', U'ｱ', U'①', U'〜'})
        EXPECT_TRUE(face->Maps(c)) << std::hex << unsigned(c);
    // U+FFFF closes a format 4 character map by rule, yet must count as unmapped.
    for (char32_t c : {char32_t(0x0009), char32_t(0xFFFF), char32_t(0x1F600), char32_t(0x10FFFF)})
        EXPECT_FALSE(face->Maps(c)) << std::hex << unsigned(c);
    auto same = vcl::ReadFaceAdvances(Serve(file), kFamily);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->mapped, face->mapped);
}

TEST_F(FaceFileTest, AnythingElseIsNoFace) {
    EXPECT_FALSE(vcl::ReadFaceAdvances(std::string(kFace), "IPAGothic")) << "another family";
    EXPECT_FALSE(vcl::ReadFaceAdvances(std::string("/nonexistent/face.ttf"), kFamily));
    EXPECT_FALSE(vcl::ReadFaceAdvances(std::string("/"), kFamily)) << "a folder";

    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
    };
    // Tags are overwritten in place with four others, so the file's size and every table's offset
    // stay as they were.
    const Case cases[] = {
        {"a collection", [](std::string& f) { f.replace(0, 4, "ttcf"); }},
        {"glyph positioning", [](std::string& f) { f.replace(Find(f, "vmtx").record, 4, "GPOS"); }},
        {"a kerning table", [](std::string& f) { f.replace(Find(f, "vhea").record, 4, "kern"); }},
        {"variations", [](std::string& f) { f.replace(Find(f, "gasp").record, 4, "fvar"); }},
        {"no advances", [](std::string& f) { f.replace(Find(f, "hmtx").record, 4, "hmtX"); }},
        {"a damaged head", [](std::string& f) { f[Find(f, "head").offset + 12] ^= 1; }},
        {"a substitution of one glyph by several",
         [](std::string& f) {
             // Bytes 8 and 9 of GSUB hold the lookup list's offset from the table's start; the
             // list holds its first lookup's offset, counted from the list, after a two-byte
             // count. A lookup opens with its type, and 2 is multiple substitution.
             const Entry gsub = Find(f, "GSUB");
             const size_t list = gsub.offset + (size_t(std::uint8_t(f[gsub.offset + 8])) << 8 |
                                                std::uint8_t(f[gsub.offset + 9]));
             const size_t first =
                 list + (size_t(std::uint8_t(f[list + 2])) << 8 | std::uint8_t(f[list + 3]));
             f[first] = 0;
             f[first + 1] = 2;
         }},
        {"a table reaching past the end", [](std::string& f) { f.resize(f.size() / 2); }},
        {"only the directory", [](std::string& f) { f.resize(12 + 16 * 18); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = file;
        c.change(damaged);
        EXPECT_FALSE(vcl::ReadFaceAdvances(Serve(damaged), kFamily));
    }
}

// Random damage to the tables the reader reads: a face or none, and never a read outside them
// (the sanitizer build runs this too).
TEST_F(FaceFileTest, DamagedTablesAreReadSafely) {
    // The fixed seed repeats the same damage in each run.
    std::mt19937 random(18);
    for (const char* tag : {"cmap", "name", "GSUB", "hhea", "head"}) {
        const Entry table = Find(file, tag);
        ASSERT_GT(table.length, 0u) << tag;
        // Keeps the damage inside the table and near its start, where the headers lie: a
        // 10000-byte table is hit only in its first 4096 bytes.
        const size_t span = std::min<size_t>(table.length, 4096);
        for (int round = 0; round < 200; ++round) {
            std::string damaged = file;
            for (int n = 0; n < 8; ++n)
                damaged[table.offset + random() % span] = char(random());
            // Damage may miss what the reader checks, so a face is allowed, but its em must still
            // be positive.
            if (auto face = vcl::ReadFaceAdvances(Serve(damaged), kFamily)) {
                EXPECT_GT(face->unitsPerEm, 0) << tag;
            }
        }
    }
}

} // namespace
