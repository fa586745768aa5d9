// The fonts the window is laid out for, as Qt finds them on this system.
#pragma once

#include <QFont>

// "MS Sans Serif" 8 pt, loaded from Wine's fonts when the system does not
// have it; without that, the metric-compatible Liberation Sans at the same
// character height.
QFont FormFont();
// "Arial" 10 pt, Button1's own.
QFont Button1Font();
