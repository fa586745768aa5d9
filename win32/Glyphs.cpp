/*
 * Rasterises a stroke design into a 32-bit icon. Each pixel's centre is taken back to grid units,
 * its distance to the nearest stroke becomes an alpha value, and the finished bitmap goes with an
 * all-zero mask into CreateIconIndirect. A kind without a design, or a bitmap that cannot be made,
 * gives an empty handle.
 */
#include "Glyphs.h"

#include "GlyphDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Distance of P from the stroke S, in units of the grid.
double Distance(TGlyphPoint P, const TGlyphStroke& S) {
    const double DX = S.To.X - S.From.X, DY = S.To.Y - S.From.Y;
    const double Length2 = DX * DX + DY * DY;
    double T = ((P.X - S.From.X) * DX + (P.Y - S.From.Y) * DY) / Length2;
    // Past either end the distance is measured to that end, which rounds the caps: for a stroke
    // (0,0)-(4,0) and P (6,0), T falls from 1.5 to 1 and the distance is 2. The ends must differ,
    // as Length2 is the divisor.
    T = std::clamp(T, 0.0, 1.0);
    const double NX = S.From.X + T * DX - P.X, NY = S.From.Y + T * DY - P.Y;
    return std::sqrt(NX * NX + NY * NY);
}

} // namespace

TIconHandle MakeGlyph(TControlKind Kind, int Size) {
    const TGlyphDesign* Design = GlyphDesignOf(Kind);
    if (!Design)
        return nullptr;
    // Red, green, blue as the masks below place them.
    const std::uint32_t Colour = std::uint32_t{Design->Colour.Red} << 16 |
                                 std::uint32_t{Design->Colour.Green} << 8 | Design->Colour.Blue;
    const double Grid = GlyphDesignSize;
    const double Scale = Size / Grid;

    BITMAPV5HEADER Header{};
    Header.bV5Size = sizeof Header;
    Header.bV5Width = Size;
    Header.bV5Height = -Size; // top row first
    Header.bV5Planes = 1;
    Header.bV5BitCount = 32;
    Header.bV5Compression = BI_BITFIELDS;
    Header.bV5RedMask = 0x00FF0000;
    Header.bV5GreenMask = 0x0000FF00;
    Header.bV5BlueMask = 0x000000FF;
    Header.bV5AlphaMask = 0xFF000000;
    void* Bits = nullptr;
    HDC Screen = GetDC(nullptr);
    TBitmapHandle Colours(CreateDIBSection(Screen, reinterpret_cast<BITMAPINFO*>(&Header),
                                           DIB_RGB_COLORS, &Bits, nullptr, 0));
    ReleaseDC(nullptr, Screen);
    if (!Colours)
        return nullptr;
    // The bitmap owns this memory, so Pixels is valid only while Colours lives. Rows of 32-bit
    // pixels need no padding.
    auto* Pixels = static_cast<std::uint32_t*>(Bits);
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            const TGlyphPoint Centre{(X + 0.5) / Scale, (Y + 0.5) / Scale};
            double Nearest = Grid;
            for (const TGlyphStroke& S : Design->Strokes)
                Nearest = std::min(Nearest, Distance(Centre, S));
            // Coverage of the pixel, one pixel of soft edge.
            const double Cover =
                std::clamp((Design->StrokeWidth / 2 - Nearest) * Scale + 0.5, 0.0, 1.0);
            // With StrokeWidth 2 and Scale 1, a distance of 1 gives Cover 0.5 and Alpha 128; from
            // 1.5 on it is 0.
            const auto Alpha = static_cast<std::uint32_t>(std::lround(Cover * 255));
            Pixels[Y * Size + X] = Alpha ? (Alpha << 24) | Colour : 0;
        }
    GdiFlush();

    // The mask is unused where the colours carry an alpha channel, yet an
    // icon must have one.
    std::vector<std::uint8_t> MaskBits(static_cast<std::size_t>(((Size + 15) / 16) * 2 * Size), 0);
    // CreateBitmap takes rows padded to 16 bits: Size 17 needs 4 bytes a row.
    TBitmapHandle Mask(CreateBitmap(Size, Size, 1, 1, MaskBits.data()));
    ICONINFO Info{};
    Info.fIcon = TRUE;
    Info.hbmColor = Colours.get();
    Info.hbmMask = Mask.get();
    // The icon gets copies of both bitmaps, so their handles may release them on return.
    return TIconHandle(CreateIconIndirect(&Info));
}
