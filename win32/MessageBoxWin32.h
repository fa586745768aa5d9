// The system's message box for the export's questions and the error report.
#pragma once

#include "MessageBox.h"

#include <windows.h>

#include <functional>

// Owner gives the window that owns each box (and is disabled while it is up)
// at the moment it is shown; none makes the box task-modal.
TShowMessageBox MessageBoxWin32(std::function<HWND()> Owner);

// The MessageBoxW flags of a style.
UINT MessageBoxFlags(TMessageBoxStyle Style);
