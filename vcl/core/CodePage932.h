#pragma once
// Conversion between program text (UTF-8) and code page 932 bytes (glibc iconv "CP932").

#include "vcl/core/System.h"

#include <optional>
#include <string>
#include <string_view>

// The CP932 bytes of text, or nothing when text holds a character CP932 cannot hold (or is
// not valid UTF-8).
std::optional<std::string> Utf8ToCp932(std::string_view text);
// The same into out, which grows in place (for a password, whose copies must all be wiped);
// false, out holding part of the bytes, when CP932 cannot hold text.
bool Utf8ToCp932(std::string_view text, std::string& out);

// UTF-8 of CP932 bytes; a byte sequence that is not valid CP932 becomes U+FFFD.
String Cp932ToUtf8(std::string_view bytes);

// Whether every character of text can be held in CP932.
bool Cp932Encodable(std::string_view text);
