/*
 * Fills an OPENFILENAMEW from OpenDialog1Design and runs the system's dialog with it. The current
 * file name goes in as the starting choice and is replaced only on success, so a cancelled or
 * failed dialog leaves it as it was.
 */
#include "OpenDialogWin32.h"

#include "MainformDesign.h"
#include "Utf16.h"

#include <commdlg.h>

#include <utility>
#include <vector>

TOpenDialogWin32::TOpenDialogWin32(std::function<HWND()> Owner) : FOwner(std::move(Owner)) {}

std::wstring TOpenDialogWin32::Filter() {
    std::wstring Text = Utf8ToUtf16(OpenDialog1Design.FilterName);
    // Appended as a single character, because a zero inside a string literal would end the append.
    Text += L'\0';
    Text += Utf8ToUtf16(OpenDialog1Design.FilterPattern);
    Text += L'\0';
    Text += L'\0';
    return Text;
}

DWORD TOpenDialogWin32::Flags() {
    DWORD Flags = OFN_EXPLORER;
    if (OpenDialog1Design.HideReadOnly)
        Flags |= OFN_HIDEREADONLY;
    if (OpenDialog1Design.PathMustExist)
        Flags |= OFN_PATHMUSTEXIST;
    if (OpenDialog1Design.FileMustExist)
        Flags |= OFN_FILEMUSTEXIST;
    if (OpenDialog1Design.EnableSizing)
        Flags |= OFN_ENABLESIZING;
    return Flags;
}

bool TOpenDialogWin32::Execute() {
    // Long names (\\?\ and beyond MAX_PATH) fit.
    std::vector<wchar_t> Name(32768, L'\0');
    const std::wstring Previous = Utf8ToUtf16(FileName());
    // A name that would leave no room for the closing zero is not copied, and the dialog starts
    // with an empty name.
    if (Previous.size() < Name.size())
        Previous.copy(Name.data(), Previous.size());
    const std::wstring FilterText = Filter();
    const std::wstring DefaultExt = Utf8ToUtf16(OpenDialog1Design.DefaultExt);

    // Dialog keeps bare pointers into Name, FilterText and DefaultExt, so these must outlive the
    // call.
    OPENFILENAMEW Dialog{};
    Dialog.lStructSize = sizeof Dialog;
    Dialog.hwndOwner = FOwner ? FOwner() : nullptr;
    Dialog.lpstrFilter = FilterText.c_str();
    Dialog.nFilterIndex = 1;
    Dialog.lpstrFile = Name.data();
    Dialog.nMaxFile = static_cast<DWORD>(Name.size());
    Dialog.lpstrDefExt = DefaultExt.c_str();
    Dialog.Flags = Flags();
    if (!GetOpenFileNameW(&Dialog))
        return false;
    SetFileName(Utf16ToUtf8(Name.data()));
    return true;
}
