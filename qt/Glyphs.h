// The pictures of the window: the glyphs of OK and Abbrechen and the
// program's icon, all of its own making.
#pragma once

#include <QIcon>

// GlyphDesignSize pixels square, as GlyphDesign.h describes them, with a
// greyed picture for the disabled button; drawn also for screens of two and
// three device pixels per pixel.
QIcon OkGlyph();
QIcon CancelGlyph();

// The program's icon; the image alone (no application needed) is what the
// build writes out for the desktop entry.
class QImage;
QImage ProgramIconImage(int Size);
QIcon ProgramIcon();
