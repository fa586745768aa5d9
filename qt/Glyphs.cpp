#include "Glyphs.h"

#include "GlyphDesign.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <optional>

namespace {

QColor ColourOf(const TGlyphColour& Colour) {
    return QColor(Colour.Red, Colour.Green, Colour.Blue);
}

// The strokes as one path, so that one going on from the last one's end is
// joined to it.
QPainterPath PathOf(const TGlyphDesign& Design) {
    QPainterPath Path;
    std::optional<TGlyphPoint> End;
    for (const TGlyphStroke& Stroke : Design.Strokes) {
        if (Stroke.From != End)
            Path.moveTo(Stroke.From.X, Stroke.From.Y);
        Path.lineTo(Stroke.To.X, Stroke.To.Y);
        End = Stroke.To;
    }
    return Path;
}

// Ratio: device pixels per pixel of the glyph, so a finer screen gets a
// picture drawn for it rather than one blown up.
QImage Draw(const TGlyphDesign& Design, const QColor& Colour, int Ratio, QPointF Offset = {}) {
    QImage Image(GlyphDesignSize * Ratio, GlyphDesignSize * Ratio,
                 QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.translate(Offset);
    Painter.setPen(QPen(Colour, Design.StrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Painter.drawPath(PathOf(Design));
    return Image;
}

QImage Greyed(const TGlyphDesign& Design, int Ratio) {
    QImage Image = Draw(Design, ColourOf(GreyedGlyphShadow), Ratio,
                        QPointF(GreyedGlyphShadowOffset, GreyedGlyphShadowOffset));
    QPainter Painter(&Image);
    Painter.drawImage(0, 0, Draw(Design, ColourOf(GreyedGlyphColour), Ratio));
    return Image;
}

QIcon Glyph(const TGlyphDesign& Design) {
    QIcon Icon;
    for (const int Ratio : {1, 2, 3}) {
        Icon.addPixmap(QPixmap::fromImage(Draw(Design, ColourOf(Design.Colour), Ratio)),
                       QIcon::Normal);
        Icon.addPixmap(QPixmap::fromImage(Greyed(Design, Ratio)), QIcon::Disabled);
    }
    return Icon;
}

} // namespace

QIcon OkGlyph() {
    return Glyph(OKGlyphDesign);
}

QIcon CancelGlyph() {
    return Glyph(CancelGlyphDesign);
}

QImage ProgramIconImage(int Size) {
    QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 48-unit grid: a member card (a person on yellow card) behind
    // a sheet of text lines parted by a red separator column.
    Painter.scale(Size / 48.0, Size / 48.0);
    Painter.setPen(QPen(QColor(0x8a, 0x6d, 0x1e), 2));
    Painter.setBrush(QColor(0xf4, 0xe7, 0xb8));
    Painter.drawRoundedRect(QRectF(3, 5, 26, 34), 2, 2);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(QColor(0x3a, 0x6e, 0xa5));
    Painter.drawEllipse(QPointF(13, 15), 5, 5);
    Painter.drawChord(QRectF(5, 22, 16, 18), 0, 180 * 16);
    Painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    Painter.setBrush(Qt::white);
    Painter.drawRect(QRectF(19, 13, 26, 32));
    for (int Y : {20, 26, 32, 38})
        Painter.drawLine(QPointF(23, Y), QPointF(Y == 38 ? 35 : 41, Y));
    Painter.setPen(QPen(QColor(0xc0, 0x00, 0x00), 2));
    Painter.drawLine(QPointF(31, 17), QPointF(31, 41));
    return Image;
}

QIcon ProgramIcon() {
    QIcon Icon;
    for (int Size : {16, 24, 32, 48, 64, 128, 256})
        Icon.addPixmap(QPixmap::fromImage(ProgramIconImage(Size)));
    return Icon;
}
