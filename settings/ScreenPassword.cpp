#include "settings/ScreenPassword.h"

#include "vcl/SecretText.h"
#include "vcl/core/CodePage932.h"

#include <argon2.h>
#include <charconv>
#include <mutex>
#include <optional>
#include <sodium.h>
#include <string_view>

namespace {

// The stored form is libsodium's Argon2id with one lane. libsodium checks one lane only, so a
// verifier with more (as other Argon2 libraries make by default) is checked with the reference
// Argon2 implementation. One lane stays with libsodium: Debian's reference build takes about
// 1.5 times as long for the stored form, which would bring the lock's check above 100 ms.
struct Variant {
    std::string_view marker;
    argon2_type type;
};
constexpr Variant kVariants[] = {{"$argon2id$", Argon2_id}, {"$argon2i$", Argon2_i}};

// The most a check may spend before the window answers. The stored form uses 64 MiB and 2
// passes (about 0.1 s); a verifier beyond these limits was not made by this program. Memory
// times passes is bounded too: 1 GiB with 4 passes alone would stall the window for seconds.
// Each lane runs on a thread of its own and needs 8 KiB at least.
constexpr unsigned long long kMaxMemoryKiB = 1024ull * 1024; // 1 GiB
constexpr unsigned long long kMaxPasses = 4;                 // libsodium's top preset
constexpr unsigned long long kMaxMemoryTimesPasses = kMaxMemoryKiB;
constexpr unsigned long long kMaxLanes = 8;
constexpr unsigned long long kMinMemoryKiBPerLane = 8;
// Room for a 64-byte salt and a 64-byte hash; the stored form is about 100 characters.
constexpr std::size_t kMaxVerifierLength = 256;

void InitSodium() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    if (!ok)
        throw Exception("暗号ライブラリを初期化できません");
}

// Reads "<name>=<decimal>" at the front of s.
std::optional<unsigned long long> TakeParameter(std::string_view& s, std::string_view name) {
    if (s.substr(0, name.size()) != name || s.size() <= name.size() || s[name.size()] != '=')
        return std::nullopt;
    s.remove_prefix(name.size() + 1);
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data() || end - s.data() > 10)
        return std::nullopt;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return v;
}

bool TakeBase64(std::string_view& s, std::size_t minLength) {
    std::size_t n = 0;
    while (n < s.size()) {
        char c = s[n];
        bool b64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '+' || c == '/';
        if (!b64)
            break;
        ++n;
    }
    if (n < minLength)
        return false;
    s.remove_prefix(n);
    return true;
}

// The variant whose marker opens the value, if any.
const Variant* VariantOf(std::string_view value) {
    for (const Variant& v : kVariants) {
        if (value.substr(0, v.marker.size()) == v.marker)
            return &v;
    }
    return nullptr;
}

// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>" (or "$argon2i$...") with
// parameters a check on the user's screen can afford: its lanes, or nothing. Checked here so
// that Argon2 is never asked to spend gigabytes or minutes on a hand-edited value.
std::optional<unsigned long long> AcceptableLanes(std::string_view s, const Variant& variant) {
    if (s.size() > kMaxVerifierLength)
        return std::nullopt;
    s.remove_prefix(variant.marker.size());
    auto v = TakeParameter(s, "v");
    if (!v || *v != 19 || s.substr(0, 1) != "$")
        return std::nullopt;
    s.remove_prefix(1);
    auto m = TakeParameter(s, "m");
    if (!m || s.substr(0, 1) != ",")
        return std::nullopt;
    s.remove_prefix(1);
    auto t = TakeParameter(s, "t");
    if (!t || s.substr(0, 1) != ",")
        return std::nullopt;
    s.remove_prefix(1);
    auto p = TakeParameter(s, "p");
    if (!p || s.substr(0, 1) != "$")
        return std::nullopt;
    s.remove_prefix(1);
    // 16-byte salt and 32-byte hash are what the stored form holds; 8 and 16 bytes are the
    // least Argon2 accepts (11 and 22 characters of unpadded Base64).
    if (!TakeBase64(s, 11) || s.substr(0, 1) != "$")
        return std::nullopt;
    s.remove_prefix(1);
    if (!TakeBase64(s, 22) || !s.empty())
        return std::nullopt;
    if (*p < 1 || *p > kMaxLanes || *m < kMinMemoryKiBPerLane * *p || *m > kMaxMemoryKiB ||
        *t < 1 || *t > kMaxPasses || *m * *t > kMaxMemoryTimesPasses)
        return std::nullopt;
    return *p;
}

// The typed text and its CP932 bytes, both wiped when done. The bytes are converted in place,
// never moved: a moved short string would leave its characters behind.
class SecretBytes {
public:
    explicit SecretBytes(String& text) : text_(text) { valid_ = Utf8ToCp932(text, bytes_); }
    ~SecretBytes() {
        vcl::Wipe(bytes_);
        vcl::Wipe(text_);
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    bool Valid() const { return valid_; }
    const std::string& Get() const { return bytes_; }

private:
    String& text_;
    std::string bytes_;
    bool valid_ = false;
};

} // namespace

String PasswordStoredForm(String typed) {
    SecretBytes bytes(typed);
    if (bytes.Get().empty() && bytes.Valid())
        return {};
    InitSodium();
    if (!bytes.Valid())
        throw Exception("パスワードに使えない文字が含まれています");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.Get().data(), bytes.Get().size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Exception("パスワードを保存する形にできません");
    return out;
}

bool PasswordCheck(String typed, const String& stored) {
    SecretBytes bytes(typed); // wipes typed as the check returns
    if (stored.empty())
        return typed.empty();
    if (const Variant* variant = VariantOf(stored)) {
        std::optional<unsigned long long> lanes = AcceptableLanes(stored, *variant);
        if (!lanes)
            return false;
        InitSodium();
        if (!bytes.Valid())
            return false; // no verifier was ever made of such a text
        // Both compare the hashes in constant time; any error (memory, threads) fails.
        if (*lanes == 1)
            return crypto_pwhash_str_verify(stored.c_str(), bytes.Get().data(),
                                            bytes.Get().size()) == 0;
        return argon2_verify(stored.c_str(), bytes.Get().data(), bytes.Get().size(),
                             variant->type) == ARGON2_OK;
    }
    // Clear text from a hand-edited file: same characters, same CP932 bytes. The length may
    // show; the content is compared without an early exit.
    if (typed.size() != stored.size())
        return false;
    InitSodium();
    return sodium_memcmp(typed.data(), stored.data(), typed.size()) == 0;
}
