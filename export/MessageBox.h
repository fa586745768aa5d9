// How the export asks the user. The caller supplies the dialog: the window
// shows a modal message box, the command-line tool writes to the terminal.
#pragma once

#include <functional>
#include <string>

enum class TMessageBoxStyle {
    mbOK,           // OK button only, no icon
    mbWarning,      // warning icon, OK button
    mbWarningYesNo, // warning icon, Yes and No buttons
    mbError,        // error icon, OK button
};

// Texts and captions are UTF-8. The answer is true when Yes was pressed.
using TShowMessageBox = std::function<bool(const std::string& Text, const std::string& Caption,
                                           TMessageBoxStyle Style)>;
