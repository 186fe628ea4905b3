#pragma once
// Colours, fonts, icons and pictures.

#include "vcl/core/System.h"

#include <cstdint>

// 0x00BBGGRR as the platform stores it; system colours carry the 0x80000000 flag.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);

// The RGB value of a system colour (its index in the low byte), as 0x00RRGGBB.
std::uint32_t SystemColorToRGB(TColor color);
// The RGB value a colour is drawn with (system colours resolved), as 0x00RRGGBB. Inline: every
// palette change asks, mostly for a plain colour.
inline std::uint32_t ColorToRGB(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    if (value & 0x80000000u)
        return SystemColorToRGB(color);
    const std::uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// The face every control has unless told otherwise.
inline constexpr const char* kDefaultFontName = "ＭＳ Ｐゴシック";

// A control's font. Height is the character height in pixels (the platform's negative
// height, stored here as a positive number); Size is in points at 96 dpi.
class TFont {
public:
    TFont();
    virtual ~TFont() = default;

    const String& Name() const { return name_; }
    void SetName(const String& name);
    int Height() const { return height_; }
    void SetHeight(int pixels);
    int Size() const;         // points, rounded as the platform does
    void SetSize(int points); // height = MulDiv(points, 96, 72)
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    void Assign(const TFont& other);
    // Every attribute at once, as a form file lists a control's font.
    void Set(const String& name, int height, TFontStyles style, TColor color);

    std::function<void()> OnChange; // used by the owning control

private:
    void Changed();
    String name_;
    int height_;
    TColor color_;
    TFontStyles style_;
};

// Pixels given as XPM source (the resources are kept as XPM).
class TIcon {
public:
    TIcon() = default;
    void LoadFromXpm(const char* const* xpm);
    const char* const* Xpm() const { return xpm_; }
    bool Empty() const { return xpm_ == nullptr; }
    std::function<void()> OnChange;

private:
    const char* const* xpm_ = nullptr;
};

using TPicture = TIcon;

// Points to pixels at 96 dpi, rounded as the platform's MulDiv(points, 96, 72).
int PointsToPixels(int points);
