// The fonts the window is laid out for, as Qt finds them on this system.
#pragma once

#include <QFont>

// "MS Sans Serif" 8 pt, loaded from Wine's fonts when the system does not
// have it; without that, the metric-compatible Liberation Sans at the same
// character height.
QFont FormFont();
// "Arial" 10 pt, Button1's own.
QFont Button1Font();

// Whether a screen shows the layout pixel for pixel: one device pixel per
// pixel of the layout, 96 pixels per inch. Only there the bitmap font is
// right; elsewhere it keeps its 96-dpi glyphs at the scaled advances, tiny
// and letter-spaced.
bool IsDesignScreen(qreal DevicePixelRatio, qreal LogicalDpi);
// The form font for a screen: FormFont() on the screen the layout is for,
// otherwise Liberation Sans, which scales, at the layout's character height
// in the screen's logical pixels.
QFont FormFont(qreal DevicePixelRatio, qreal LogicalDpi);
