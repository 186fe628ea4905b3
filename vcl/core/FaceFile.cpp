// Reads only the tables it needs (a few tens of kilobytes of a face of megabytes), each
// bounds-checked: a damaged file reads as no face.

#include "vcl/core/FaceFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace vcl {

// Relies on mapped being sorted by first character with no overlaps, which the cmap readers below
// ensure. upper_bound finds the first range starting after c, so only the range before it can hold
// c. With ranges 0x20-0x7E and 0xA0-0xFF, 0x80 lands on the second, and the one before ends at
// 0x7E: false. With no ranges the iterator equals begin and the answer is false too.
bool FaceAdvances::Maps(char32_t c) const {
    auto it = std::upper_bound(mapped.begin(), mapped.end(), c,
                               [](char32_t v, const auto& range) { return v < range.first; });
    return it != mapped.begin() && c <= std::prev(it)->second;
}

namespace {

// Big-endian reads within one table; out of range reads fail the whole table.
class Table {
public:
    explicit Table(std::string data) : data_(std::move(data)) {}
    size_t Size() const { return data_.size(); }
    // The offset is tested first because the subtraction would wrap for an offset past the end.
    // Comparing against the remainder avoids offset + length, which could itself overflow.
    bool Has(size_t offset, size_t length) const {
        return offset <= data_.size() && length <= data_.size() - offset;
    }
    std::optional<std::uint32_t> U16(size_t offset) const {
        if (!Has(offset, 2))
            return std::nullopt;
        return std::uint32_t(Byte(offset)) << 8 | Byte(offset + 1);
    }
    std::optional<std::uint32_t> U32(size_t offset) const {
        auto hi = U16(offset), lo = U16(offset + 2);
        if (!hi || !lo)
            return std::nullopt;
        return *hi << 16 | *lo;
    }
    // Unlike U16 and U32 this reports a range outside the table as an empty view, the same as a
    // length of zero.
    std::string_view Bytes(size_t offset, size_t length) const {
        return Has(offset, length) ? std::string_view(data_).substr(offset, length)
                                   : std::string_view();
    }

private:
    // Unchecked: callers go through Has first. The cast keeps bytes from 0x80 up from being
    // sign-extended when they are shifted and combined.
    std::uint8_t Byte(size_t offset) const { return std::uint8_t(data_[offset]); }
    std::string data_;
};

// Packs four characters in the order they stand in the file, so the result compares directly with
// a U32 read: "true" gives 0x74727565.
std::uint32_t Tag(std::string_view name) {
    std::uint32_t tag = 0;
    for (char c : name.substr(0, 4))
        tag = tag << 8 | std::uint8_t(c);
    return tag;
}

// A name record's text in ASCII, or "" when it holds anything else.
std::string AsciiName(std::string_view bytes, bool utf16) {
    std::string out;
    if (utf16) {
        if (bytes.size() % 2)
            return {};
        for (size_t i = 0; i < bytes.size(); i += 2) {
            if (bytes[i] != 0 || std::uint8_t(bytes[i + 1]) >= 0x80)
                return {};
            out += bytes[i + 1];
        }
        return out;
    }
    for (char c : bytes)
        if (std::uint8_t(c) >= 0x80)
            return {};
    return std::string(bytes);
}

// The records start at byte 6 and take 12 bytes each; string offsets count from the storage offset
// at byte 4. A record cut off by the table's end fails the search, while a string out of range
// reads as empty and is only skipped.
bool NamesFamily(const Table& name, std::string_view family) {
    auto count = name.U16(2), strings = name.U16(4);
    if (!count || !strings)
        return false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const size_t record = 6 + 12 * size_t(i);
        auto platform = name.U16(record), id = name.U16(record + 6), length = name.U16(record + 8),
             offset = name.U16(record + 10);
        if (!platform || !id || !length || !offset)
            return false;
        if (*id != 1 && *id != 16) // family, typographic family
            continue;
        const std::string_view text = name.Bytes(*strings + *offset, *length);
        // Platform 1 stores one byte per character; names of the other platforms are read as
        // big-endian UTF-16.
        if (!text.empty() && AsciiName(text, *platform != 1) == family)
            return true;
    }
    return false;
}

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// Characters must arrive in ascending order, so that only the last range can grow. Adding 0x41,
// 0x42 and 0x44 gives 0x41-0x42 and 0x44-0x44.
void Add(Ranges& ranges, char32_t c) {
    if (!ranges.empty() && ranges.back().second + 1 == c)
        ranges.back().second = c;
    else
        ranges.push_back({c, c});
}

std::optional<Ranges> Format4(const Table& cmap, size_t at) {
    auto length = cmap.U16(at + 2), doubled = cmap.U16(at + 6);
    if (!length || !doubled || !cmap.Has(at, *length) || *doubled % 2)
        return std::nullopt;
    const size_t segments = *doubled / 2;
    // Four parallel arrays with one 16-bit entry per segment, and two padding bytes after the
    // first. For at = 0 and doubled = 4 they start at 14, 20, 24 and 28.
    const size_t ends = at + 14, starts = ends + *doubled + 2, deltas = starts + *doubled,
                 rangeOffsets = deltas + *doubled;
    Ranges ranges;
    std::uint32_t previousEnd = 0;
    for (size_t s = 0; s < segments; ++s) {
        auto end = cmap.U16(ends + 2 * s), start = cmap.U16(starts + 2 * s),
             delta = cmap.U16(deltas + 2 * s), rangeOffset = cmap.U16(rangeOffsets + 2 * s);
        if (!end || !start || !delta || !rangeOffset)
            return std::nullopt;
        // Segments go up and do not overlap: at most one pass over the basic plane.
        if (*start > *end || (s > 0 && *start <= previousEnd))
            return std::nullopt;
        previousEnd = *end;
        // 0xFFFF belongs to the segment that closes the table and is no character. The 32-bit
        // counter also lets the loop pass an end of 0xFFFF without wrapping.
        for (std::uint32_t c = *start; c <= *end && c != 0xFFFF; ++c) {
            std::uint32_t glyph = 0;
            if (*rangeOffset == 0) {
                // The delta works modulo 65536, which is how it can be negative: 0x41 with delta
                // 0xFFE3 sums to 0x10024, glyph 0x24.
                glyph = (c + *delta) & 0xFFFF;
            } else {
                // The range offset counts in bytes from the position of its own entry, not from
                // the subtable's start, so that position is part of the sum.
                auto g = cmap.U16(rangeOffsets + 2 * s + *rangeOffset + 2 * (c - *start));
                if (!g)
                    return std::nullopt;
                // A stored 0 means no glyph and must stay 0; adding the delta would make the
                // character look mapped.
                glyph = *g ? (*g + *delta) & 0xFFFF : 0;
            }
            if (glyph)
                Add(ranges, char32_t(c));
        }
    }
    return ranges;
}

std::optional<Ranges> Format12(const Table& cmap, size_t at) {
    auto groups = cmap.U32(at + 12);
    // This one check covers every group, so the dereferenced reads in the loop always have a
    // value.
    if (!groups || !cmap.Has(at + 16, size_t(*groups) * 12))
        return std::nullopt;
    Ranges ranges;
    for (size_t g = 0; g < *groups; ++g) {
        const size_t group = at + 16 + 12 * g;
        std::uint32_t first = *cmap.U32(group), last = *cmap.U32(group + 4),
                      glyph = *cmap.U32(group + 8);
        if (last < first || last > 0x10FFFF)
            return std::nullopt;
        // Glyphs count up through a group, so only its first character can have glyph 0. A group
        // 0x20-0x22 starting at glyph 0 keeps 0x21-0x22; a group of one character vanishes.
        if (glyph == 0)
            ++first; // glyph 0 is the missing glyph
        if (first <= last)
            ranges.push_back({char32_t(first), char32_t(last)});
    }
    if (!std::is_sorted(ranges.begin(), ranges.end())) // they are in a well-made face
        std::sort(ranges.begin(), ranges.end());
    // Overlapping groups are refused, as Maps looks at a single range. Adjacent ones may stay
    // separate.
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first <= ranges[i - 1].second)
            return std::nullopt;
    return ranges;
}

// The Unicode subtable a shaper uses: the full repertoire one first, then the basic plane's.
// Only that subtable is read (a CJK face's cmap holds several of some hundred kilobytes).
std::optional<Ranges> MappedCharacters(const FaceBytes& bytes, std::uint32_t at,
                                       std::uint32_t length) {
    // Offsets are relative to the cmap table and checked against its length before at is added.
    // The dereferences below count on bytes returning exactly the size asked for.
    auto read = [&](std::uint32_t offset, std::uint32_t size) -> std::optional<Table> {
        if (offset > length || size > length - offset)
            return std::nullopt;
        auto data = bytes(at + offset, size);
        if (!data)
            return std::nullopt;
        return Table(std::move(*data));
    };
    auto header = read(0, 4);
    if (!header)
        return std::nullopt;
    auto records = read(4, 8 * *header->U16(2));
    if (!records)
        return std::nullopt;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> full, basic; // offset, length
    for (size_t i = 0; i * 8 < records->Size(); ++i) {
        const std::uint32_t platform = *records->U16(8 * i), encoding = *records->U16(8 * i + 2),
                            offset = *records->U32(8 * i + 4);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode)
            continue;
        // Eight bytes reach the length of both formats: 16 bits at offset 2 in format 4, 32 bits
        // at offset 4 in format 12.
        auto start = read(offset, 8);
        if (!start)
            return std::nullopt;
        const std::uint32_t format = *start->U16(0);
        if (format == 12 && !full)
            full = {{offset, *start->U32(4)}};
        else if (format == 4 && !basic)
            basic = {{offset, *start->U16(2)}};
    }
    const auto chosen = full ? full : basic;
    if (!chosen)
        return std::nullopt;
    auto subtable = read(chosen->first, chosen->second);
    if (!subtable)
        return std::nullopt;
    return full ? Format12(*subtable, 0) : Format4(*subtable, 0);
}

// Whether a substitution lookup may put several glyphs for one (multiple substitution,
// directly or through an extension); nothing when the table is damaged.
std::optional<bool> MultipliesGlyphs(const Table& gsub) {
    auto list = gsub.U16(8);
    if (!list)
        return std::nullopt;
    auto lookups = gsub.U16(*list);
    if (!lookups)
        return std::nullopt;
    for (std::uint32_t i = 0; i < *lookups; ++i) {
        auto lookup = gsub.U16(*list + 2 + 2 * i);
        if (!lookup)
            return std::nullopt;
        // Lookup offsets count from the lookup list, and subtable offsets from their lookup.
        const size_t at = *list + *lookup;
        auto type = gsub.U16(at), subtables = gsub.U16(at + 4);
        if (!type || !subtables)
            return std::nullopt;
        if (*type == 2)
            return true;
        // Type 7 is the extension wrapper; the type it really stands for is in each of its
        // subtables, at offset 2.
        if (*type != 7)
            continue;
        for (std::uint32_t s = 0; s < *subtables; ++s) {
            auto subtable = gsub.U16(at + 6 + 2 * s);
            if (!subtable)
                return std::nullopt;
            auto extended = gsub.U16(at + *subtable + 2);
            if (!extended)
                return std::nullopt;
            if (*extended == 2)
                return true;
        }
    }
    return false;
}

} // namespace

// Any failed check gives no face, never a partly filled one. The family name is tested before the
// metrics, substitutions and characters are read, so a face of another family costs little.
std::optional<FaceAdvances> ReadFaceAdvances(const FaceBytes& bytes, std::string_view family) {
    auto header = bytes(0, 12);
    if (!header)
        return std::nullopt;
    const Table offsetTable(*header);
    const std::uint32_t version = *offsetTable.U32(0);
    if (version != 0x00010000 && version != Tag("true") && version != Tag("OTTO"))
        return std::nullopt; // a collection, or no face
    const std::uint32_t count = *offsetTable.U16(4);
    auto records = bytes(12, 16 * count);
    if (!records)
        return std::nullopt;
    const Table directory(*records);
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> where;
    // Each 16-byte record holds tag, checksum, offset and length; the checksum is not compared. If
    // a tag repeats, the last record wins.
    for (std::uint32_t i = 0; i < count; ++i)
        where[*directory.U32(16 * i)] = {*directory.U32(16 * i + 8), *directory.U32(16 * i + 12)};
    // A shaper could move a glyph beyond its advance, or the advances could vary.
    for (std::string_view moving : {"GPOS", "kern", "kerx", "morx", "mort", "trak", "fvar", "HVAR"})
        if (where.count(Tag(moving)))
            return std::nullopt;
    // Gives nothing both for an absent table and for one that cannot be read; where the difference
    // matters, ask the directory.
    auto table = [&](std::string_view name) -> std::optional<Table> {
        auto it = where.find(Tag(name));
        if (it == where.end())
            return std::nullopt;
        auto data = bytes(it->second.first, it->second.second);
        if (!data)
            return std::nullopt;
        return Table(std::move(*data));
    };

    auto name = table("name");
    if (!name || !NamesFamily(*name, family))
        return std::nullopt;
    auto head = table("head"), hhea = table("hhea"), hmtx = table("hmtx");
    auto cmap = where.find(Tag("cmap"));
    if (!head || !hhea || !hmtx || cmap == where.end())
        return std::nullopt;
    auto magic = head->U32(12), unitsPerEm = head->U16(18), metrics = hhea->U16(34);
    // An empty magic also compares unequal, so a head table that is too short is refused here.
    // Each hmtx metric takes four bytes, with the advance in the first two.
    if (magic != 0x5F0F3CF5u || !unitsPerEm || *unitsPerEm < 16 || !metrics || *metrics == 0 ||
        !hmtx->Has(0, 4 * size_t(*metrics)))
        return std::nullopt;
    if (auto gsub = table("GSUB")) {
        auto multiplies = MultipliesGlyphs(*gsub);
        if (!multiplies || *multiplies)
            return std::nullopt;
    } else if (where.count(Tag("GSUB"))) {
        // A face may lack GSUB, but one that lists it and cannot deliver it is refused, since
        // multiplied glyphs cannot be ruled out.
        return std::nullopt;
    }

    FaceAdvances face;
    face.unitsPerEm = int(*unitsPerEm);
    // The glyphs past the last metric share its advance, so these are all the advances.
    for (size_t i = 0; i < *metrics; ++i)
        face.maxAdvance = std::max(face.maxAdvance, int(*hmtx->U16(4 * i)));
    auto mapped = MappedCharacters(bytes, cmap->second.first, cmap->second.second);
    if (!mapped)
        return std::nullopt;
    face.mapped = std::move(*mapped);
    return face;
}

std::optional<FaceAdvances> ReadFaceAdvances(const std::string& path, std::string_view family) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto bytes = [fd](std::uint32_t offset, std::uint32_t length) -> std::optional<std::string> {
        // Checked before the string is allocated, so a damaged length cannot demand gigabytes of
        // memory.
        if (length > (64u << 20))
            return std::nullopt; // no table of a face is this large
        std::string data(length, '\0');
        size_t done = 0;
        // pread may return less than asked, so it repeats from where it stopped. End of file
        // before the full length is a failure; a length of zero gives an empty string.
        while (done < length) {
            const ssize_t n =
                ::pread(fd, data.data() + done, length - done, off_t(offset) + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            done += size_t(n);
        }
        return data;
    };
    // The reader uses fd, so the descriptor has to stay open until this call returns.
    auto face = ReadFaceAdvances(bytes, family);
    ::close(fd);
    return face;
}

} // namespace vcl
