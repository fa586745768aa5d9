// mitgliederexport.exe: the window of the export.
#include "MessageBoxWin32.h"
#include "OpenDialogWin32.h"
#include "UMainform.h"
#include "Utf16.h"

#include <windows.h>

#include <memory>
#include <string>

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int CmdShow) {
    std::wstring ProgramPath(32768, L'\0');
    // The call returns the length without the terminator, which cuts the buffer down to the path.
    ProgramPath.resize(
        GetModuleFileNameW(nullptr, ProgramPath.data(), static_cast<DWORD>(ProgramPath.size())));

    // Messages and the file dialog belong to the main window once it exists.
    HWND Owner = nullptr;
    // Captured by reference, so the model, built before the window, sees the handle assigned
    // later; a destroyed window yields null.
    const auto MainWindow = [&Owner] { return IsWindow(Owner) ? Owner : nullptr; };
    TMainformModel Model(MessageBoxWin32(MainWindow),
                         std::make_unique<TOpenDialogWin32>(MainWindow), Utf16ToUtf8(ProgramPath));
    TMainform Mainform(Instance, Model);
    Owner = Mainform.Handle();
    Mainform.Show(CmdShow);

    MSG Message;
    // WM_QUIT gives 0 and an error -1, so a plain test for nonzero would keep looping on errors.
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        if (Mainform.TranslateDialogMessage(Message))
            continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return static_cast<int>(Message.wParam);
}
