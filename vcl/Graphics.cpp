/*
 * Holds the state of fonts and icons and converts between points and pixels at 96 dpi. A setter
 * that finds a new value stores it and calls OnChange, if one is set; an equal value is dropped
 * silently, so owners are told of real changes only.
 */
#include "vcl/Graphics.h"
#include "vcl/Internal.h"

#include <cmath>

namespace {

// MulDiv(value, numerator, denominator): the product divided, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    // The product is taken in 64 bits so that it cannot overflow. A negative one is negated first,
    // because integer division cuts towards zero. 11 points: (1056 + 36) / 72 = 15 pixels, from
    // 14.67.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}
} // namespace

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
    // Rounding can lose the way back: height 14 reads as 11 points, and SetSize(11) gives height
    // 15.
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
    // Compared and copied as a whole, so the owner hears of one change at most. OnChange is not
    // copied; it belongs to the owner.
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
    // Compares addresses, not pixels, and keeps only the pointer: the XPM data must outlive the
    // icon.
    if (xpm == xpm_)
        return;
    xpm_ = xpm;
    if (OnChange)
        OnChange();
}

void TFont::Set(const String& name, int height, TFontStyles style, TColor color) {
    // Each setter reports for itself, so OnChange can run up to four times, the earlier ones with
    // the font partly set.
    SetName(name);
    SetHeight(height);
    SetStyle(style);
    SetColor(color);
}
