// The profile rules on a file's bytes: finding a value and storing one. No file access here.
//
// A file is CP932 unless it starts with a UTF-8 BOM; then it is UTF-8 and its names and values
// are converted at this boundary, so callers always deal in CP932 bytes. A NUL byte ends the
// text of its line; the rest of that line is invisible to reads and kept by writes.
//
// There is no comment syntax: a line starting with ';' is a key line like any other. Lines
// before the first section line form the section with the empty name.

#include "vcl/core/CodePage932.h"
#include "vcl/core/IniFiles.h"

#include <vector>

namespace profile {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

enum class Encoding { Cp932, Utf8 };

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A;
}

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Length of the character starting at s[i]: a CP932 lead byte takes its trail byte along, so
// that a trail byte such as 0x5D (']') or 0x41 ('A') is never taken for an ASCII character.
// In UTF-8 no ASCII byte occurs inside a character, so bytes can be taken one by one.
std::size_t CharLength(std::string_view s, std::size_t i, Encoding enc) {
    if (enc == Encoding::Cp932 && IsLeadByte(static_cast<unsigned char>(s[i])) &&
        i + 1 < s.size() && IsTrailByte(static_cast<unsigned char>(s[i + 1])))
        return 2;
    return 1;
}

// Blanks are all below 0x40, so they are never the trail byte of a double-byte character.
std::string_view TrimLeading(std::string_view s) {
    while (!s.empty() && IsBlank(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeading(s);
    while (!s.empty() && IsBlank(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Names match without regard to the case of ASCII letters; double-byte characters match
// exactly.
bool NamesEqual(std::string_view a, std::string_view b, Encoding enc) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size();) {
        std::size_t n = CharLength(a, i, enc);
        if (n != CharLength(b, i, enc))
            return false;
        if (n == 1) {
            if (FoldAscii(static_cast<unsigned char>(a[i])) !=
                FoldAscii(static_cast<unsigned char>(b[i])))
                return false;
        } else if (a.compare(i, n, b, i, n) != 0) {
            return false;
        }
        i += n;
    }
    return true;
}

enum class LineKind { Blank, Section, Key };

struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // end of its text: the first NUL or the line break
    std::size_t brk = 0;   // the line break, or the end of the file when there is none
    std::size_t next = 0;  // first byte after the line break
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section name or key name, trimmed
    std::string_view value; // key value, trimmed (quotes still on)
};

struct Parsed {
    Encoding enc = Encoding::Cp932;
    std::size_t bodyBegin = 0; // after the BOM
    std::vector<Line> lines;
};

void Classify(std::string_view file, Line& line, Encoding enc) {
    std::string_view text = file.substr(line.begin, line.end - line.begin);
    std::size_t p = 0;
    while (p < text.size() && IsBlank(static_cast<unsigned char>(text[p])))
        ++p;
    if (p == text.size())
        return; // blank
    if (text[p] == '[') {
        // The name runs to the line's last ']' that is a character of its own.
        std::size_t close = std::string_view::npos;
        for (std::size_t i = p + 1; i < text.size(); i += CharLength(text, i, enc)) {
            if (text[i] == ']')
                close = i;
        }
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = Trim(text.substr(p + 1, close - p - 1));
            return;
        }
        // Without its closing bracket the line is no section header; read it as a key line.
    }
    line.kind = LineKind::Key;
    // '=' (0x3D) is never a trail byte, so the first one found is the first character '='.
    std::size_t eq = text.find('=', p);
    if (eq == std::string_view::npos) {
        line.name = Trim(text.substr(p));
    } else {
        line.name = Trim(text.substr(p, eq - p));
        line.value = Trim(text.substr(eq + 1));
    }
}

Parsed Parse(std::string_view file) {
    Parsed parsed;
    if (file.substr(0, kBom.size()) == kBom) {
        parsed.enc = Encoding::Utf8;
        parsed.bodyBegin = kBom.size();
    }

    // CR, LF and CRLF all end a line; none of them can be a trail byte.
    std::size_t pos = parsed.bodyBegin;
    while (pos < file.size()) {
        Line line;
        line.begin = pos;
        std::size_t brk = file.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            line.brk = line.next = file.size();
        } else {
            line.brk = brk;
            line.next = brk + 1;
            if (file[brk] == '\r' && brk + 1 < file.size() && file[brk + 1] == '\n')
                line.next = brk + 2;
        }
        std::size_t nul = file.substr(pos, line.brk - pos).find('\0');
        line.end = nul == std::string_view::npos ? line.brk : pos + nul;
        Classify(file, line, parsed.enc);
        parsed.lines.push_back(line);
        pos = line.next;
    }
    return parsed;
}

// Where a key stands: the first section of the name and the first key of the name in it.
struct Found {
    bool section = false;
    std::ptrdiff_t key = -1; // index of the key line
    // Where a new key of the section goes: after its header or its last line that is not
    // blank, or at the top for the section with the empty name when it holds none.
    std::size_t insertAt = 0;
    bool needsBreak = false; // that line ends the file without a line break
};

// Section and key are the caller's names without their blanks.
Found Find(const Parsed& parsed, std::string_view section, std::string_view key) {
    Found found;
    bool inSection = section.empty(); // the lines before the first header
    if (inSection) {
        found.section = true;
        found.insertAt = parsed.bodyBegin;
    }
    for (std::size_t i = 0; i < parsed.lines.size(); ++i) {
        const Line& line = parsed.lines[i];
        if (line.kind == LineKind::Section) {
            if (inSection)
                break; // a repeated section is never looked at
            inSection = NamesEqual(line.name, section, parsed.enc);
            found.section = inSection;
        } else if (!inSection || line.kind == LineKind::Blank) {
            continue;
        } else if (found.key < 0 && NamesEqual(line.name, key, parsed.enc)) {
            found.key = static_cast<std::ptrdiff_t>(i);
        }
        if (inSection) {
            found.insertAt = line.next;
            found.needsBreak = line.brk == line.next;
        }
    }
    return found;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Length of the valid UTF-8 character at s[i], or 0 when the bytes there are not one.
std::size_t Utf8CharLength(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t n;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (n > s.size() - i)
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// The text of a UTF-8 file in CP932 bytes; a character CP932 cannot hold, and each byte that
// is not UTF-8, becomes '?', as the platform's conversion hands them to the ANSI functions.
std::string Utf8FileTextToCp932(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = Utf8CharLength(text, i);
        std::optional<std::string> converted;
        if (n > 0)
            converted = Utf8ToCp932(text.substr(i, n));
        if (converted)
            out += *converted;
        else
            out += '?';
        i += n > 0 ? n : 1;
    }
    return out;
}

// CP932 bytes to UTF-8 for a UTF-8 file; nothing when they are not all CP932.
std::optional<std::string> Cp932ToUtf8Strict(std::string_view bytes) {
    std::string text = Cp932ToUtf8(bytes);
    // U+FFFD is not a CP932 character, so its presence means some bytes were not CP932.
    if (text.find("\xEF\xBF\xBD") != std::string::npos)
        return std::nullopt;
    return text;
}

std::string CutCp932(std::string_view bytes, std::size_t limit) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t n = CharLength(bytes, i, Encoding::Cp932);
        if (i + n > limit)
            break;
        i += n;
    }
    return std::string(bytes.substr(0, i));
}

bool HoldsLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::optional<std::string> Lookup(std::string_view file, std::string_view section,
                                  std::string_view key, std::size_t limit) {
    section = Trim(section);
    key = Trim(key);
    Parsed parsed = Parse(file);
    std::string fileSection(section), fileKey(key);
    if (parsed.enc == Encoding::Utf8) {
        auto s = Cp932ToUtf8Strict(section), k = Cp932ToUtf8Strict(key);
        if (!s || !k)
            return std::nullopt;
        fileSection = *s;
        fileKey = *k;
    }
    Found found = Find(parsed, fileSection, fileKey);
    if (found.key < 0)
        return std::nullopt;
    std::string_view value = Unquote(parsed.lines[static_cast<std::size_t>(found.key)].value);
    if (parsed.enc == Encoding::Utf8)
        return CutCp932(Utf8FileTextToCp932(value), limit);
    return CutCp932(value, limit);
}

std::optional<std::string> Update(std::string_view file, std::string_view section,
                                  std::string_view key, std::string_view value) {
    // A line break in a name or value would add lines of its own to the file.
    if (HoldsLineBreakOrNul(section) || HoldsLineBreakOrNul(key) || HoldsLineBreakOrNul(value))
        return std::nullopt;
    // A section or key that this write creates is spelt as the caller's name without its
    // leading blanks; names are matched without any of their blanks.
    section = TrimLeading(section);
    key = TrimLeading(key);
    value = TrimLeading(value);

    Parsed parsed = Parse(file);
    std::string fileSection(section), fileKey(key), fileValue(value);
    if (parsed.enc == Encoding::Utf8) {
        auto s = Cp932ToUtf8Strict(section), k = Cp932ToUtf8Strict(key),
             v = Cp932ToUtf8Strict(value);
        if (!s || !k || !v)
            return std::nullopt;
        fileSection = *s;
        fileKey = *k;
        fileValue = *v;
    }
    Found found = Find(parsed, Trim(fileSection), Trim(fileKey));

    std::string out;
    out.reserve(file.size() + fileSection.size() + fileKey.size() + fileValue.size() + 8);
    if (found.key >= 0) {
        // Only the key's own line changes; the name keeps its spelling in the file.
        const Line& line = parsed.lines[static_cast<std::size_t>(found.key)];
        out.append(file.substr(0, line.begin));
        out.append(line.name).append("=").append(fileValue).append(kLineEnd);
        out.append(file.substr(line.next));
        return out;
    }

    std::string added;
    std::size_t at;
    if (found.section) {
        // After the last line of the section that is not blank, so that blank lines before
        // the next section stay where they are.
        at = found.insertAt;
        if (found.needsBreak)
            added.append(kLineEnd);
        added.append(fileKey).append("=").append(fileValue).append(kLineEnd);
    } else {
        at = file.size();
        if (at > parsed.bodyBegin && file[at - 1] != '\r' && file[at - 1] != '\n')
            added.append(kLineEnd);
        added.append("[").append(fileSection).append("]").append(kLineEnd);
        added.append(fileKey).append("=").append(fileValue).append(kLineEnd);
    }
    out.append(file.substr(0, at));
    out.append(added);
    out.append(file.substr(at));
    return out;
}

} // namespace profile
