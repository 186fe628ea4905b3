#include "vcl/core/CodePage932.h"

#include <cerrno>
#include <iconv.h>
#include <string.h>

namespace {

// One iconv descriptor per direction and thread; iconv state is reset for every call.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in; on an invalid or incomplete sequence calls onBad(rest) which returns how
    // many input bytes to skip (0 stops) after appending its own replacement.
    template <class OnBad> bool Run(std::string_view in, std::string& out, OnBad onBad) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // A password passes through here: the text grows in place and the buffer is wiped.
        out.reserve(out.size() + in.size());
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buffer[256];
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                size_t skip = onBad(std::string_view(src, left), out);
                if (skip == 0) {
                    explicit_bzero(buffer, sizeof buffer);
                    return false;
                }
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                src += skip;
                left -= skip;
            }
        }
        explicit_bzero(buffer, sizeof buffer);
        return true;
    }

private:
    iconv_t cd_;
};

Converter& ToCp932() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter& FromCp932() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

} // namespace

bool Utf8ToCp932(std::string_view text, std::string& out) {
    out.clear();
    return ToCp932().Valid() &&
           ToCp932().Run(text, out, [](std::string_view, std::string&) { return size_t{0}; });
}

std::optional<std::string> Utf8ToCp932(std::string_view text) {
    std::string out;
    if (!Utf8ToCp932(text, out))
        return std::nullopt;
    return out;
}

String Cp932ToUtf8(std::string_view bytes) {
    String out;
    if (!FromCp932().Valid())
        return out;
    FromCp932().Run(bytes, out, [](std::string_view rest, std::string& o) {
        o += "\xEF\xBF\xBD";
        // A lead and a trail byte that make no character are one bad character, as the
        // profile rules count them; a lead byte followed by a byte that cannot be a trail
        // byte spends only itself, so the next byte is read again on its own.
        auto lead = static_cast<unsigned char>(rest[0]);
        bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        if (isLead && rest.size() >= 2) {
            auto trail = static_cast<unsigned char>(rest[1]);
            if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))
                return size_t{2};
        }
        return size_t{1};
    });
    return out;
}

bool Cp932Encodable(std::string_view text) {
    return Utf8ToCp932(text).has_value();
}
