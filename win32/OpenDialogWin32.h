// OpenDialog1 as the system's file-open dialog.
#pragma once

#include "OpenDialog.h"

#include <windows.h>

#include <functional>
#include <string>

class TOpenDialogWin32 final : public TOpenDialog {
public:
    // Owner gives the window the dialog belongs to when it is shown.
    explicit TOpenDialogWin32(std::function<HWND()> Owner);

    bool Execute() override;

    // What GetOpenFileNameW is given as its filter: name and pattern, each
    // ended by a zero character, and one more zero at the end.
    static std::wstring Filter();
    static DWORD Flags();

private:
    std::function<HWND()> FOwner;
};
