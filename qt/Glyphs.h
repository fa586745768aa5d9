// The pictures of the window: the glyphs of OK and Abbrechen and the
// program's icon, all of its own making.
#pragma once

#include <QIcon>

// 18 x 18 pixels, with a greyed picture for the disabled button; drawn also
// for screens of two and three device pixels per pixel.
constexpr int GlyphSize = 18;
QIcon OkGlyph();
QIcon CancelGlyph();

// The program's icon; the image alone (no application needed) is what the
// build writes out for the desktop entry.
class QImage;
QImage ProgramIconImage(int Size);
QIcon ProgramIcon();
