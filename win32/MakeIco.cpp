// Draws the program's icon and writes it as a Windows .ico file:
// mgx-make-ico FILE. The picture is the one the Linux window shows (a member
// card behind a sheet of text lines parted by a red separator column), drawn
// on the same 48-unit grid, here by plain C++ so the Windows build needs no
// picture library: every pixel is sampled on a fine grid and the samples
// averaged, which smooths the edges as well as any painter would at these sizes.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TColour {
    std::uint8_t R, G, B;
};

constexpr TColour CardEdge{0x8a, 0x6d, 0x1e};
constexpr TColour CardFace{0xf4, 0xe7, 0xb8};
constexpr TColour Person{0x3a, 0x6e, 0xa5};
constexpr TColour SheetEdge{0x40, 0x40, 0x40};
constexpr TColour SheetFace{0xff, 0xff, 0xff};
constexpr TColour Separator{0xc0, 0x00, 0x00};

bool InBox(double X, double Y, double Left, double Top, double Right, double Bottom) {
    return X >= Left && X <= Right && Y >= Top && Y <= Bottom;
}

// Distance from a point to a rectangle with rounded corners, negative inside.
double RoundedBoxDistance(double X, double Y, double Left, double Top, double Right, double Bottom,
                          double Radius) {
    const double CX = (Left + Right) / 2, CY = (Top + Bottom) / 2;
    const double HX = (Right - Left) / 2 - Radius, HY = (Bottom - Top) / 2 - Radius;
    const double DX = std::fabs(X - CX) - HX, DY = std::fabs(Y - CY) - HY;
    const double Outside = std::hypot(std::fmax(DX, 0.0), std::fmax(DY, 0.0));
    return Outside + std::fmin(std::fmax(DX, DY), 0.0) - Radius;
}

// The colour at one point of the 48-unit grid, painted back to front; nothing
// where no shape covers it. Pens are 2 units wide, centred on the outline,
// and lines end in square caps, as the Linux window draws them.
const TColour* ColourAt(double X, double Y) {
    const TColour* Colour = nullptr;
    // The member card: rounded rectangle (3,5)-(29,39).
    const double Card = RoundedBoxDistance(X, Y, 3, 5, 29, 39, 2);
    if (Card <= 0)
        Colour = &CardFace;
    if (std::fabs(Card) <= 1)
        Colour = &CardEdge;
    // The person: head, and shoulders as the upper half of an ellipse.
    if (std::hypot(X - 13, Y - 15) <= 5)
        Colour = &Person;
    if (Y <= 31 && std::pow((X - 13) / 8, 2) + std::pow((Y - 31) / 9, 2) <= 1)
        Colour = &Person;
    // The sheet: rectangle (19,13)-(45,45) with its edge.
    if (InBox(X, Y, 18, 12, 46, 46))
        Colour = InBox(X, Y, 20, 14, 44, 44) ? &SheetFace : &SheetEdge;
    for (const int Line : {20, 26, 32, 38})
        if (InBox(X, Y, 22, Line - 1, Line == 38 ? 36 : 42, Line + 1))
            Colour = &SheetEdge;
    if (InBox(X, Y, 30, 16, 32, 42))
        Colour = &Separator;
    return Colour;
}

// Premultiplied BGRA rows, top row first.
std::vector<std::uint8_t> Draw(int Size) {
    constexpr int Samples = 8;
    std::vector<std::uint8_t> Pixels(static_cast<std::size_t>(Size * Size * 4));
    const double Unit = 48.0 / Size;
    for (int PY = 0; PY < Size; ++PY)
        for (int PX = 0; PX < Size; ++PX) {
            std::array<int, 4> Sum{};
            for (int SY = 0; SY < Samples; ++SY)
                for (int SX = 0; SX < Samples; ++SX) {
                    const double X = (PX + (SX + 0.5) / Samples) * Unit;
                    const double Y = (PY + (SY + 0.5) / Samples) * Unit;
                    if (const TColour* C = ColourAt(X, Y)) {
                        Sum[0] += C->B;
                        Sum[1] += C->G;
                        Sum[2] += C->R;
                        Sum[3] += 255;
                    }
                }
            std::uint8_t* Pixel = &Pixels[static_cast<std::size_t>((PY * Size + PX) * 4)];
            const int Alpha = Sum[3] / (Samples * Samples);
            for (int I = 0; I < 3; ++I)
                // Icons take straight, not premultiplied, colour.
                Pixel[I] = static_cast<std::uint8_t>(Sum[3] == 0 ? 0 : Sum[I] * 255 / Sum[3]);
            Pixel[3] = static_cast<std::uint8_t>(Alpha);
        }
    return Pixels;
}

void Put16(std::string& Out, unsigned Value) {
    Out += static_cast<char>(Value & 0xFF);
    Out += static_cast<char>(Value >> 8 & 0xFF);
}

void Put32(std::string& Out, std::uint32_t Value) {
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

// One icon image: a 32-bit bitmap, bottom row first, with the AND mask that
// older Windows versions use where they ignore the alpha channel.
std::string IconImage(int Size) {
    const std::vector<std::uint8_t> Pixels = Draw(Size);
    const std::size_t MaskStride = static_cast<std::size_t>((Size + 31) / 32 * 4);
    std::string Image;
    Put32(Image, 40); // BITMAPINFOHEADER
    Put32(Image, static_cast<std::uint32_t>(Size));
    Put32(Image, static_cast<std::uint32_t>(2 * Size)); // colour and mask, stacked
    Put16(Image, 1);
    Put16(Image, 32);
    Put32(Image, 0); // BI_RGB
    Put32(Image, static_cast<std::uint32_t>(Size * Size * 4 + MaskStride * Size));
    for (int I = 0; I < 4; ++I)
        Put32(Image, 0);
    for (int Row = Size - 1; Row >= 0; --Row)
        Image.append(
            reinterpret_cast<const char*>(&Pixels[static_cast<std::size_t>(Row * Size * 4)]),
            static_cast<std::size_t>(Size * 4));
    for (int Row = Size - 1; Row >= 0; --Row) {
        std::string Mask(MaskStride, '\0');
        for (int X = 0; X < Size; ++X)
            if (Pixels[static_cast<std::size_t>((Row * Size + X) * 4 + 3)] == 0)
                Mask[static_cast<std::size_t>(X / 8)] |= static_cast<char>(0x80 >> (X % 8));
        Image += Mask;
    }
    return Image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: mgx-make-ico DATEI\n");
        return 64;
    }
    constexpr std::array<int, 6> Sizes = {16, 24, 32, 48, 64, 256};
    std::vector<std::string> Images;
    for (const int Size : Sizes)
        Images.push_back(IconImage(Size));

    std::string Ico;
    Put16(Ico, 0);
    Put16(Ico, 1); // an icon, not a cursor
    Put16(Ico, Sizes.size());
    std::uint32_t Offset = static_cast<std::uint32_t>(6 + 16 * Sizes.size());
    for (std::size_t I = 0; I < Sizes.size(); ++I) {
        const int Size = Sizes[I];
        Ico += static_cast<char>(Size == 256 ? 0 : Size); // 0 stands for 256
        Ico += static_cast<char>(Size == 256 ? 0 : Size);
        Ico += '\0'; // no palette
        Ico += '\0';
        Put16(Ico, 1);
        Put16(Ico, 32);
        Put32(Ico, static_cast<std::uint32_t>(Images[I].size()));
        Put32(Ico, Offset);
        Offset += static_cast<std::uint32_t>(Images[I].size());
    }
    for (const std::string& Image : Images)
        Ico += Image;

    std::ofstream Out(argv[1], std::ios::binary | std::ios::trunc);
    Out.write(Ico.data(), static_cast<std::streamsize>(Ico.size()));
    Out.close();
    if (!Out) {
        std::fprintf(stderr, "mgx-make-ico: %s nicht geschrieben\n", argv[1]);
        return 1;
    }
    return 0;
}
