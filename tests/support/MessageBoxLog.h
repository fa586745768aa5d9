// A stand-in for the message box: records every call and gives a fixed answer
// to the overwrite question.
#pragma once

#include "MessageBox.h"

#include <ostream>
#include <string>
#include <vector>

struct TMessage {
    std::string Text;
    std::string Caption;
    TMessageBoxStyle Style;
    friend bool operator==(const TMessage&, const TMessage&) = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TMessage& M) {
    static const char* const Styles[] = {"mbOK", "mbWarning", "mbWarningYesNo", "mbError"};
    return Out << '{' << M.Caption << ": " << M.Text << " / " << Styles[static_cast<int>(M.Style)]
               << '}';
}

struct TMessageLog {
    std::vector<TMessage> Calls;
    bool Answer = false;

    TShowMessageBox Box() {
        return [this](const std::string& Text, const std::string& Caption, TMessageBoxStyle Style) {
            Calls.push_back({Text, Caption, Style});
            return Answer;
        };
    }
    // Yes to the overwrite question, for tests about what comes after it.
    TShowMessageBox AnswerYes() {
        Answer = true;
        return Box();
    }
};
