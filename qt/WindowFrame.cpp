#include "WindowFrame.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// The Motif window manager hints, as window managers from KWin to xfwm4 read
// them.
constexpr std::uint32_t MwmHintsFunctions = 1U << 0;
constexpr std::uint32_t MwmHintsDecorations = 1U << 1;
constexpr std::uint32_t MwmFuncMove = 1U << 2;
constexpr std::uint32_t MwmDecorBorder = 1U << 1;
constexpr std::uint32_t MwmDecorTitle = 1U << 3;

struct TFreeReply {
    void operator()(void* Reply) const noexcept { std::free(Reply); }
};

} // namespace

void RequestTitleOnlyFrame(QWindow* Window) {
    // Qt's xcb plugin derives these hints from the window flags but leaves
    // the decorations unrestricted (Qt 6.4 writes functions MOVE|RESIZE and no
    // decorations), so Motif-aware window managers still draw a system menu
    // and a resizing border, and Qt versions that find no function flag allow
    // every function, the close button included. The hints are therefore
    // written here, after Qt has written its own (on creating the window and
    // on every change of its flags).
    if (!Window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection)
        return;
    constexpr const char Name[] = "_MOTIF_WM_HINTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, TFreeReply> Atom(xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, std::strlen(Name), Name), nullptr));
    if (!Atom)
        return;
    // flags, functions, decorations, input mode, status
    const std::array<std::uint32_t, 5> Hints = {MwmHintsFunctions | MwmHintsDecorations,
                                                MwmFuncMove, MwmDecorBorder | MwmDecorTitle, 0, 0};
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(Window->winId()), Atom->atom, Atom->atom, 32,
                        Hints.size(), Hints.data());
    xcb_flush(Connection);
}
