#pragma once
// Secrets in memory: the text of a password field, held where the toolkit never sees it, and
// the wiping of every copy of it. No Qt here.

#include "vcl/core/System.h"

#include <cstddef>
#include <string_view>

namespace vcl {

// Overwrites memory in a way the compiler keeps.
void Wipe(void* data, std::size_t size);
// Overwrites the whole buffer of s, its spare room included, and frees it.
void Wipe(String& s);

// The text of a password field (UTF-8), with its caret and selection counted in characters.
// Its one buffer is overwritten whenever it moves, shrinks or goes, so no copy stays behind.
class SecretText {
public:
    SecretText() = default;
    ~SecretText() { Clear(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    std::size_t Length() const { return chars_; } // characters
    std::size_t Bytes() const { return size_; }
    std::string_view View() const { return {data_, size_}; }
    // A copy for the caller, made in one allocation of its exact size; the caller wipes it.
    String Copy() const { return String(data_, size_); }

    std::size_t Cursor() const { return cursor_.ch; }
    std::size_t Anchor() const { return anchor_.ch; }
    bool HasSelection() const { return cursor_.ch != anchor_.ch; }
    std::size_t SelectionStart() const { return cursor_.ch < anchor_.ch ? cursor_.ch : anchor_.ch; }
    std::size_t SelectionEnd() const { return cursor_.ch < anchor_.ch ? anchor_.ch : cursor_.ch; }

    // Valid UTF-8 in place of the selection (or at the caret), the caret after it.
    void Insert(std::string_view utf8);
    // The selection, or else one character before or after the caret, or all before or after.
    void DeleteBackward();
    void DeleteForward();
    void DeleteToStart();
    void DeleteToEnd();
    void DeleteSelection();
    // The caret to a character position (clamped), the anchor staying when extending.
    void MoveTo(std::size_t position, bool extend);
    void SelectAll();
    // Empties the text and frees its wiped buffer.
    void Clear();

private:
    struct Place {
        std::size_t ch = 0, byte = 0;
    };
    Place PlaceOf(std::size_t ch) const;
    void Erase(Place from, Place to);
    void Reserve(std::size_t bytes);

    char* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0, chars_ = 0;
    Place cursor_, anchor_;
};

} // namespace vcl
