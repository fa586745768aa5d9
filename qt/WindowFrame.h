// The frame the window manager draws around the main window: a title bar
// without system menu and without minimise, maximise or close button.
#pragma once

class QWindow;

// Asks an X11 window manager for a bordered title bar that offers moving
// only. Call it once the native window exists and before it maps (showEvent);
// on other platforms (offscreen, Wayland) it does nothing.
void RequestTitleOnlyFrame(QWindow* Window);
