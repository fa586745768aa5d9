// The glyphs of OK and Abbrechen as geometry and colours: a green check mark
// and a red cross, stroked with round ends on the square grid of
// GlyphDesignSize. Each window draws them from here at the size its screen
// needs, so they look the same on every toolkit.
#pragma once

#include "MainformDesign.h"

#include <array>
#include <cstdint>

struct TGlyphPoint {
    double X, Y;
    friend bool operator==(const TGlyphPoint&, const TGlyphPoint&) = default;
};

// A straight stroke; one that begins where the one before it ended goes on
// from there, with a round joint.
struct TGlyphStroke {
    TGlyphPoint From, To;
};

struct TGlyphColour {
    std::uint8_t Red, Green, Blue;
    friend bool operator==(const TGlyphColour&, const TGlyphColour&) = default;
};

struct TGlyphDesign {
    std::array<TGlyphStroke, 2> Strokes;
    double StrokeWidth; // in units of the grid
    TGlyphColour Colour;
};

// The check mark: a short stroke down to the right, a long one up to the
// right, its bend a little left of and below the centre of the grid.
inline constexpr TGlyphDesign OKGlyphDesign{
    {{{{3.5, 9.5}, {7.0, 13.5}}, {{7.0, 13.5}, {14.5, 4.0}}}}, 3.0, {0x00, 0x80, 0x00}};

// The cross: two diagonals over the middle of the grid; the red of the
// program icon's separator column.
inline constexpr TGlyphDesign CancelGlyphDesign{
    {{{{4.5, 4.5}, {13.5, 13.5}}, {{13.5, 4.5}, {4.5, 13.5}}}}, 3.0, {0xC0, 0x00, 0x00}};

// A disabled glyph the way the classic toolkit greys it: the strokes in grey,
// with a white copy one grid unit below right, so it looks engraved. Where
// the toolkit greys a button's picture itself, it does so instead.
inline constexpr TGlyphColour GreyedGlyphColour{0x80, 0x80, 0x80};
inline constexpr TGlyphColour GreyedGlyphShadow{0xFF, 0xFF, 0xFF};
inline constexpr double GreyedGlyphShadowOffset = 1.0;

// The glyph of a button of kind ckBitBtnOK or ckBitBtnCancel; nullptr for
// any other kind, which has none.
constexpr const TGlyphDesign* GlyphDesignOf(TControlKind Kind) noexcept {
    switch (Kind) {
    case TControlKind::ckBitBtnOK:
        return &OKGlyphDesign;
    case TControlKind::ckBitBtnCancel:
        return &CancelGlyphDesign;
    default:
        return nullptr;
    }
}
