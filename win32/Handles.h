// Ownership of the GDI and USER objects the window makes: each is released
// when its owner goes, in the reverse order of making.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct TGdiObjectDeleter {
    void operator()(HGDIOBJ Object) const noexcept { DeleteObject(Object); }
};
struct TIconDeleter {
    void operator()(HICON Icon) const noexcept { DestroyIcon(Icon); }
};
struct TWindowDeleter {
    void operator()(HWND Window) const noexcept {
        if (IsWindow(Window))
            DestroyWindow(Window);
    }
};

using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, TGdiObjectDeleter>;
using TBitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, TGdiObjectDeleter>;
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter>;
using TWindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, TWindowDeleter>;
