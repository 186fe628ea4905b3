// The screen password's stored form and check, on real libsodium and the reference Argon2
// library.

#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <argon2.h>
#include <sodium.h>
#include <string>
#include <vector>

namespace {

// The expected CP932 bytes are spelled out, two per character, so the tests don't lean on the
// program's own conversion. The "社長室" literals elsewhere are UTF-8, nine bytes instead of these
// six.
const std::string kShachoshitsuSjis = "\x8e\xd0\x92\xb7\x8e\xba"; // 社長室

// A real verifier of CP932 bytes with the given passes and memory, made without the code
// under test.
std::string MakeVerifier(const std::string& bytes, unsigned long long passes, size_t memory) {
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure.
    EXPECT_GE(sodium_init(), 0);
    char out[crypto_pwhash_STRBYTES];
    // Here memory is in bytes, while the m= field of the resulting text counts KiB: 600 MiB comes
    // out as m=614400.
    EXPECT_EQ(crypto_pwhash_str(out, bytes.data(), bytes.size(), passes, memory), 0);
    return out;
}

// A real verifier made by the reference Argon2 library, as other programs make them.
std::string MakeArgon2Verifier(argon2_type type, uint32_t passes, uint32_t memoryKiB,
                               uint32_t lanes, const std::string& bytes,
                               std::size_t saltLength = 16, std::size_t hashLength = 32) {
    std::string salt(saltLength, '\0');
    randombytes_buf(salt.data(), salt.size());
    // argon2_encodedlen counts the terminating zero, so the buffer holds the whole text and its
    // end mark.
    std::string encoded(argon2_encodedlen(passes, memoryKiB, lanes,
                                          static_cast<uint32_t>(saltLength),
                                          static_cast<uint32_t>(hashLength), type),
                        '\0');
    // The null argument is the raw hash output, which isn't wanted; only the encoded text is kept.
    EXPECT_EQ(argon2_hash(passes, memoryKiB, lanes, bytes.data(), bytes.size(), salt.data(),
                          salt.size(), nullptr, hashLength, encoded.data(), encoded.size(), type,
                          ARGON2_VERSION_13),
              ARGON2_OK);
    // Going through c_str() ends the result at the first zero byte. Returning the buffer itself
    // would leave zero bytes at the end of the verifier.
    return encoded.c_str();
}

// Changes the first match only. In a verifier the parameters stand before salt and hash, so "p=1"
// hits the parameter. A missing text is reported as a failure, since the unchanged verifier would
// no longer be the case its row describes.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// Runs one table through PasswordCheck for the three kinds of stored value: empty, clear text and
// verifier.
TEST(ScreenPassword, CheckTable) {
    const std::string abc = PasswordStoredForm("abc");
    const std::string shacho = PasswordStoredForm("社長室");
    // libsodium itself would pass these; the parameters are beyond what a check may spend.
    const std::string manyPasses = MakeVerifier("abc", 1000, crypto_pwhash_MEMLIMIT_MIN);
    // Five and four passes at the same smallest memory bracket the pass limit: the first must be
    // refused, the second accepted.
    const std::string fivePasses = MakeVerifier("abc", 5, crypto_pwhash_MEMLIMIT_MIN);
    const std::string fourPasses = MakeVerifier("abc", 4, crypto_pwhash_MEMLIMIT_MIN);
    // 600 MiB alone is below the 1 GiB named in the table, so this row shows that memory and
    // passes also count together. Making the verifier really uses that much memory.
    const std::string costly = MakeVerifier("abc", 2, 600u << 20); // 600 MiB twice over
    // Proves the verifier is genuine, so its refusal in the table comes from PasswordCheck's own
    // limit and not from a bad hash.
    ASSERT_EQ(crypto_pwhash_str_verify(manyPasses.c_str(), "abc", 3), 0);

    struct Row {
        const char* what;
        std::string typed, stored;
        bool passes;
    };
    // A stored value beginning with the lower-case marker is never compared as clear text, so
    // typing it back fails even when both strings are equal. The edited rows rely on the stored
    // form having exactly m=65536,t=2,p=1; if that changes, Replace reports it. 1048577 KiB is one
    // more than 1 GiB. The rows for 1000 and 5 passes and 600 MiB use genuine verifiers, because
    // an edited number would spoil the hash as well.
    const std::vector<Row> rows = {
        {"empty against empty", "", "", true},
        {"text against empty", "abc", "", false},
        {"blank against empty", " ", "", false},
        {"empty against verifier", "", abc, false},
        {"same text against verifier", "abc", abc, true},
        {"letter case against verifier", "ABC", abc, false},
        {"longer text against verifier", "abc ", abc, false},
        {"shorter text against verifier", "ab", abc, false},
        {"Japanese text against its verifier", "社長室", shacho, true},
        {"part of it against its verifier", "社長", shacho, false},
        {"same clear text", "Secret", "Secret", true},
        {"letter case against clear text", "secret", "Secret", false},
        {"shorter than clear text", "Secre", "Secret", false},
        {"longer than clear text", "Secret1", "Secret", false},
        {"empty against clear text", "", "Secret", false},
        {"last byte differs from clear text", "Secres", "Secret", false},
        {"Japanese clear text", "社長室", "社長室", true},
        {"marker in capitals is clear text", "$ARGON2ID$x", "$ARGON2ID$x", true},
        {"verifier typed as such", abc, abc, false},
        {"marker alone", "$argon2id$", "$argon2id$", false},
        {"no salt and hash", "abc", "$argon2id$v=19$m=65536,t=2,p=1$", false},
        {"hash cut short", "abc", abc.substr(0, abc.size() - 4), false},
        {"blank after the hash", "abc", abc + " ", false},
        {"bad salt character", "abc", Replace(abc, "$m=65536,t=2,p=1$", "$m=65536,t=2,p=1$!"),
         false},
        {"other version", "abc", Replace(abc, "v=19", "v=16"), false},
        {"lanes edited", "abc", Replace(abc, "p=1", "p=2"), false},
        {"no passes", "abc", Replace(abc, "t=2", "t=0"), false},
        {"memory above 1 GiB", "abc", Replace(abc, "m=65536", "m=1048577"), false},
        {"memory beyond any number", "abc", Replace(abc, "m=65536", "m=99999999999999999999"),
         false},
        {"1000 passes", "abc", manyPasses, false},
        {"5 passes", "abc", fivePasses, false},
        {"4 passes is still a check", "abc", fourPasses, true},
        {"600 MiB with 2 passes", "abc", costly, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PasswordCheck(row.typed, row.stored), row.passes);
    }
}

// Verifiers of other Argon2 libraries: argon2id and argon2i, version 19, one to eight lanes.
TEST(ScreenPassword, VerifiersOfEveryLaneCountAndBothVariantsAreChecked) {
    // The two differ only in the case of the last letter.
    const std::string right = "社長室 pw", wrong = "社長室 pW";
    // The verifier is made over CP932 bytes but the typed text is UTF-8, so a match needs the
    // conversion inside PasswordCheck.
    const std::string rightSjis = kShachoshitsuSjis + " pw";
    for (argon2_type type : {Argon2_id, Argon2_i}) {
        for (uint32_t lanes : {1u, 2u, 4u, 8u}) {
            const std::string verifier = MakeArgon2Verifier(type, 2, 256, lanes, rightSjis);
            // The salt is random on each run, so the trace carries the verifier itself to let a
            // failure be repeated.
            SCOPED_TRACE(verifier);
            EXPECT_TRUE(PasswordCheck(right, verifier));
            EXPECT_FALSE(PasswordCheck(wrong, verifier));
            EXPECT_FALSE(PasswordCheck("", verifier));
        }
    }
    // A longer salt and hash than the stored form's, on either library's path.
    for (uint32_t lanes : {1u, 8u}) {
        // 64 KiB is just the 8 KiB per lane that eight lanes need. Salt and hash take 86
        // characters each, so the one-lane text is 201 characters, more than libsodium's own
        // 128-byte form.
        const std::string wide = MakeArgon2Verifier(Argon2_id, 1, 64, lanes, rightSjis, 64, 64);
        SCOPED_TRACE(wide);
        EXPECT_TRUE(PasswordCheck(right, wide));
        EXPECT_FALSE(PasswordCheck(wrong, wide));
    }
}

// Beyond what a check may spend, or not Argon2id or Argon2i of version 19: refused without
// hashing, also for the right password.
TEST(ScreenPassword, VerifiersBeyondTheLimitsAreRefused) {
    const std::string abc = MakeArgon2Verifier(Argon2_id, 2, 256, 4, "abc");
    // The unedited verifier must pass first, otherwise the rows edited from it would be refused
    // for the wrong reason.
    ASSERT_TRUE(PasswordCheck("abc", abc));
    struct Row {
        const char* what;
        std::string stored;
    };
    // Nine and sixteen lanes get 72 and 128 KiB, 8 KiB a lane, so only the lane count is out of
    // range. Four lanes need 32 KiB, so m=24 is too little. "$argon2id$" is ten characters long,
    // which puts "v=19" at offset 10.
    const std::vector<Row> rows = {
        {"nine lanes", MakeArgon2Verifier(Argon2_id, 1, 72, 9, "abc")},
        {"sixteen lanes", MakeArgon2Verifier(Argon2_i, 1, 128, 16, "abc")},
        {"less than 8 KiB a lane", Replace(abc, "m=256,t=2,p=4", "m=24,t=2,p=4")},
        {"no lanes", Replace(abc, "p=4", "p=0")},
        {"lanes beyond any number", Replace(abc, "p=4", "p=99999999999")},
        {"five passes", MakeArgon2Verifier(Argon2_i, 5, 64, 2, "abc")},
        {"version 16", MakeArgon2Verifier(Argon2_id, 1, 64, 2, "abc").replace(10, 4, "v=16")},
        {"hash longer than the verifier may be",
         MakeArgon2Verifier(Argon2_id, 1, 64, 2, "abc", 16, 200)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ": " + row.stored);
        EXPECT_FALSE(PasswordCheck("abc", row.stored));
    }
    // Argon2d is no password hash; its value is taken as clear text.
    const std::string argon2d = MakeArgon2Verifier(Argon2_d, 1, 64, 2, "abc");
    EXPECT_FALSE(PasswordCheck("abc", argon2d));
    EXPECT_TRUE(PasswordCheck(argon2d, argon2d));
}

TEST(ScreenPassword, StoredFormIsAFreshArgon2idVerifierOfTheCp932Bytes) {
    // No password is stored as an empty string, not as a verifier of empty text; PasswordCheck
    // then accepts only empty input.
    EXPECT_EQ(PasswordStoredForm(""), "");
    const std::string a = PasswordStoredForm("社長室");
    const std::string b = PasswordStoredForm("社長室");
    EXPECT_NE(a, b) << "the salt is not fresh";
    const std::string prefix = "$argon2id$v=19$m=65536,t=2,p=1$";
    EXPECT_EQ(a.substr(0, prefix.size()), prefix);
    // 128 is crypto_pwhash_STRBYTES, which includes the terminating zero. A 16-byte salt and a
    // 32-byte hash give 97 characters.
    EXPECT_LT(a.size(), 128u);
    for (char c : a) {
        // Only printable ASCII without blanks or quotes, so that nothing in the value can be
        // trimmed or unquoted in the settings file. The code is printed as a number because a
        // failing character may not be printable.
        EXPECT_TRUE(c > ' ' && c < 0x7F && c != '"' && c != '\'') << int(c);
    }
    ASSERT_GE(sodium_init(), 0);
    EXPECT_EQ(
        crypto_pwhash_str_verify(a.c_str(), kShachoshitsuSjis.data(), kShachoshitsuSjis.size()), 0);
    // The same text as UTF-8 must fail, which rules out a hash over the unconverted string.
    EXPECT_NE(crypto_pwhash_str_verify(a.c_str(), "社長室", std::string("社長室").size()), 0)
        << "hashed over UTF-8";
}

TEST(ScreenPassword, VerifierSurvivesTheSettingsFile) {
    // Has to exist before the first OpenSettings call and outlive the last, so that the test works
    // on its own settings folder.
    TempHome home;
    OpenSettings()->WriteString(kPasswordSection, kPasswordKey, PasswordStoredForm("秘密 pw"));
    // Reads through a second OpenSettings call, not through the object that wrote the value.
    const String stored = OpenSettings()->ReadString(kPasswordSection, kPasswordKey, "");
    EXPECT_TRUE(PasswordCheck("秘密 pw", stored));
    EXPECT_FALSE(PasswordCheck("秘密pw", stored));
}

// Storing and checking differ here: a password that can't be converted throws when it is to be
// stored, but is simply wrong when typed.
TEST(ScreenPassword, TextThatCp932CannotHold) {
    EXPECT_THROW(PasswordStoredForm("😀"), Exception);
    EXPECT_FALSE(PasswordCheck("😀", PasswordStoredForm("abc")));
}

} // namespace
