#include "vcl/Graphics.h"
#include "vcl/Internal.h"

#include <cmath>

namespace {

// MulDiv(value, numerator, denominator): the product divided, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

// The classic Windows scheme, so that the layout colours look as they were designed.
constexpr std::uint32_t kSystemColors[] = {
    0xC0C0C0, // scroll bar
    0x008080, // background
    0x000080, // active caption
    0x808080, // inactive caption
    0xC0C0C0, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC0C0C0, // active border
    0xC0C0C0, // inactive border
    0x808080, // application workspace
    0x000080, // highlight
    0xFFFFFF, // highlight text
    0xC0C0C0, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC0C0C0, // inactive caption text
    0xFFFFFF, // button highlight
    0x000000, // 3-D dark shadow
    0xDFDFDF, // 3-D light
    0x000000, // info text
    0xFFFFE1, // info background
};

} // namespace

std::uint32_t ColorToRGB(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    if (value & 0x80000000u) {
        const std::uint32_t index = value & 0xFF;
        if (index < std::size(kSystemColors))
            return kSystemColors[index];
        return 0x000000;
    }
    const std::uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

int PointsToPixels(int points) {
    return MulDiv(points, 96, 72);
}

TFont::TFont() : name_(kDefaultFontName), height_(12), color_(clWindowText), style_(0) {}

void TFont::SetName(const String& name) {
    if (name == name_)
        return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int pixels) {
    if (pixels < 0)
        pixels = -pixels; // the platform's negative height means the same character height
    if (pixels == height_)
        return;
    height_ = pixels;
    Changed();
}

int TFont::Size() const {
    return MulDiv(height_, 72, 96);
}

void TFont::SetSize(int points) {
    SetHeight(PointsToPixels(points < 0 ? -points : points));
}

void TFont::SetColor(TColor color) {
    if (color == color_)
        return;
    color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_)
        return;
    style_ = style;
    Changed();
}

void TFont::Assign(const TFont& other) {
    if (name_ == other.name_ && height_ == other.height_ && color_ == other.color_ &&
        style_ == other.style_)
        return;
    name_ = other.name_;
    height_ = other.height_;
    color_ = other.color_;
    style_ = other.style_;
    Changed();
}

void TFont::Changed() {
    if (OnChange)
        OnChange();
}

void TIcon::LoadFromXpm(const char* const* xpm) {
    if (xpm == xpm_)
        return;
    xpm_ = xpm;
    if (OnChange)
        OnChange();
}

void TFont::Set(const String& name, int height, TFontStyles style, TColor color) {
    SetName(name);
    SetHeight(height);
    SetStyle(style);
    SetColor(color);
}
