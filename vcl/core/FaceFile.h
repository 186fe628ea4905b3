#pragma once
// What a TrueType or OpenType face file tells of the width of a line of text, read from the
// file itself: the memo's lines can then be known to fit before the font database (and its
// fontconfig start) is loaded.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

struct FaceAdvances {
    int unitsPerEm = 0;
    int maxAdvance = 0; // the largest advance of any glyph, in font units
    // The code points the face maps to a glyph, as sorted, disjoint, inclusive ranges.
    std::vector<std::pair<char32_t, char32_t>> mapped;

    bool Maps(char32_t c) const;
};

// Reads length bytes at offset of the file, or nothing when they are not all there.
using FaceBytes =
    std::function<std::optional<std::string>(std::uint32_t offset, std::uint32_t length)>;

// The advances of a single face whose family name is family, or nothing when the file is no
// such face, is damaged, or may place a glyph further than the sum of the advances of the
// characters before it allows (glyph positioning or kerning tables, variations, substitutions
// of one glyph by several, Apple's layout tables).
std::optional<FaceAdvances> ReadFaceAdvances(const FaceBytes& bytes, std::string_view family);
std::optional<FaceAdvances> ReadFaceAdvances(const std::string& path, std::string_view family);

} // namespace vcl
