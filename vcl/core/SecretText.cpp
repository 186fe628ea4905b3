#include "vcl/SecretText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string.h>
#include <sys/mman.h>

namespace vcl {

namespace {

bool Continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A long text has pages of its own: the system takes them back whole when it goes, and the
// heap keeps no stretch of freed room that held it. Pages are only counted once written.
constexpr std::size_t kOwnPagesFrom = 64 * 1024;

char* Allocate(std::size_t capacity) {
    if (capacity < kOwnPagesFrom)
        return static_cast<char*>(std::malloc(capacity));
    void* pages =
        mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
}

void Release(char* data, std::size_t capacity) {
    if (!data)
        return;
    if (capacity < kOwnPagesFrom)
        std::free(data);
    else
        munmap(data, capacity);
}

std::size_t CharactersIn(std::string_view utf8) {
    return std::size_t(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !Continues(c); }));
}

} // namespace

void Wipe(void* data, std::size_t size) {
    if (data && size)
        explicit_bzero(data, size);
}

void Wipe(String& s) {
    Wipe(s.data(), s.capacity());
    s.clear();
    s.shrink_to_fit();
}

SecretText::Place SecretText::PlaceOf(std::size_t ch) const {
    ch = std::min(ch, chars_);
    // From the nearest place already known: a caret at the end, the usual case, costs nothing.
    Place from;
    for (const Place& known : {cursor_, anchor_, Place{chars_, size_}}) {
        const auto distance = [ch](const Place& p) { return p.ch > ch ? p.ch - ch : ch - p.ch; };
        if (distance(known) < distance(from))
            from = known;
    }
    while (from.ch < ch) {
        ++from.byte;
        while (from.byte < size_ && Continues(data_[from.byte]))
            ++from.byte;
        ++from.ch;
    }
    while (from.ch > ch) {
        --from.byte;
        while (from.byte > 0 && Continues(data_[from.byte]))
            --from.byte;
        --from.ch;
    }
    return from;
}

void SecretText::Reserve(std::size_t bytes) {
    if (bytes <= capacity_)
        return;
    std::size_t capacity = std::max({bytes, capacity_ + capacity_ / 2, std::size_t(32)});
    if (capacity >= kOwnPagesFrom)
        capacity = (capacity + 4095) / 4096 * 4096;
    char* grown = Allocate(capacity);
    if (!grown)
        throw std::bad_alloc();
    if (size_)
        std::memcpy(grown, data_, size_);
    Wipe(data_, size_);
    Release(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
}

void SecretText::Erase(Place from, Place to) {
    std::memmove(data_ + from.byte, data_ + to.byte, size_ - to.byte);
    const std::size_t gone = to.byte - from.byte;
    Wipe(data_ + size_ - gone, gone);
    size_ -= gone;
    chars_ -= to.ch - from.ch;
    cursor_ = anchor_ = from;
}

void SecretText::DeleteSelection() {
    if (!HasSelection())
        return;
    const bool cursorFirst = cursor_.ch < anchor_.ch;
    Erase(cursorFirst ? cursor_ : anchor_, cursorFirst ? anchor_ : cursor_);
}

void SecretText::Insert(std::string_view utf8) {
    DeleteSelection();
    if (utf8.empty())
        return;
    Reserve(size_ + utf8.size());
    std::memmove(data_ + cursor_.byte + utf8.size(), data_ + cursor_.byte, size_ - cursor_.byte);
    std::memcpy(data_ + cursor_.byte, utf8.data(), utf8.size());
    size_ += utf8.size();
    const std::size_t added = CharactersIn(utf8);
    chars_ += added;
    cursor_.byte += utf8.size();
    cursor_.ch += added;
    anchor_ = cursor_;
}

void SecretText::DeleteBackward() {
    if (HasSelection())
        return DeleteSelection();
    if (cursor_.ch > 0)
        Erase(PlaceOf(cursor_.ch - 1), cursor_);
}

void SecretText::DeleteForward() {
    if (HasSelection())
        return DeleteSelection();
    if (cursor_.ch < chars_)
        Erase(cursor_, PlaceOf(cursor_.ch + 1));
}

void SecretText::DeleteToStart() {
    if (HasSelection())
        return DeleteSelection();
    Erase(Place{}, cursor_);
}

void SecretText::DeleteToEnd() {
    if (HasSelection())
        return DeleteSelection();
    Erase(cursor_, Place{chars_, size_});
}

void SecretText::MoveTo(std::size_t position, bool extend) {
    cursor_ = PlaceOf(position);
    if (!extend)
        anchor_ = cursor_;
}

void SecretText::SelectAll() {
    anchor_ = Place{};
    cursor_ = Place{chars_, size_};
}

void SecretText::Clear() {
    Wipe(data_, size_); // the rest was never written, or wiped as it was given up
    Release(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = chars_ = 0;
    cursor_ = anchor_ = Place{};
}

} // namespace vcl
