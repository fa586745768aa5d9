/*
 * Maps a style to MessageBoxW flags and wraps the call in a function object that returns true only
 * for the answer Yes, so a box with just an OK button returns false.
 */
#include "MessageBoxWin32.h"

#include "Utf16.h"

#include <utility>

UINT MessageBoxFlags(TMessageBoxStyle Style) {
    switch (Style) {
    case TMessageBoxStyle::mbWarning:
        return MB_OK | MB_ICONWARNING;
    case TMessageBoxStyle::mbWarningYesNo:
        return MB_YESNO | MB_ICONWARNING;
    case TMessageBoxStyle::mbError:
        return MB_OK | MB_ICONERROR;
    case TMessageBoxStyle::mbOK:
        break;
    }
    // Also reached by a value outside the enumeration, which gets a plain box.
    return MB_OK;
}

TShowMessageBox MessageBoxWin32(std::function<HWND()> Owner) {
    return [Owner = std::move(Owner)](const std::string& Text, const std::string& Caption,
                                      TMessageBoxStyle Style) {
        const HWND OwnerWindow = Owner ? Owner() : nullptr;
        const UINT Flags = MessageBoxFlags(Style) | (OwnerWindow ? 0 : MB_TASKMODAL);
        return MessageBoxW(OwnerWindow, Utf8ToUtf16(Text).c_str(), Utf8ToUtf16(Caption).c_str(),
                           Flags) == IDYES;
    };
}
