#include "Glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <functional>

namespace {

using TShape = std::function<void(QPainter&)>;

// Ratio: device pixels per pixel of the glyph, so a finer screen gets a
// picture drawn for it rather than one blown up.
QImage Draw(const TShape& Shape, const QColor& Colour, int Ratio, QPoint Offset = {}) {
    QImage Image(GlyphSize * Ratio, GlyphSize * Ratio, QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.translate(Offset);
    Painter.setPen(QPen(Colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Shape(Painter);
    return Image;
}

// A disabled glyph the way the classic toolkit greys it: the shape in grey
// with a white shadow below right, so it looks engraved.
QImage Greyed(const TShape& Shape, int Ratio) {
    QImage Image = Draw(Shape, Qt::white, Ratio, QPoint(1, 1));
    QPainter Painter(&Image);
    Painter.drawImage(0, 0, Draw(Shape, QColor(0x80, 0x80, 0x80), Ratio));
    return Image;
}

QIcon Glyph(const TShape& Shape, const QColor& Colour) {
    QIcon Icon;
    for (const int Ratio : {1, 2, 3}) {
        Icon.addPixmap(QPixmap::fromImage(Draw(Shape, Colour, Ratio)), QIcon::Normal);
        Icon.addPixmap(QPixmap::fromImage(Greyed(Shape, Ratio)), QIcon::Disabled);
    }
    return Icon;
}

void CheckMark(QPainter& Painter) {
    const QPointF Points[] = {{3.5, 9.5}, {7.0, 13.5}, {14.5, 4.0}};
    Painter.drawPolyline(Points, 3);
}

void Cross(QPainter& Painter) {
    Painter.drawLine(QPointF(4.5, 4.5), QPointF(13.5, 13.5));
    Painter.drawLine(QPointF(13.5, 4.5), QPointF(4.5, 13.5));
}

} // namespace

QIcon OkGlyph() {
    return Glyph(CheckMark, QColor(0x00, 0x80, 0x00));
}

QIcon CancelGlyph() {
    return Glyph(Cross, QColor(0xc0, 0x00, 0x00));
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
