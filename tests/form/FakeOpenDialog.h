// OpenDialog1 for tests: answers Execute from a queue (a name = the user
// picked it, nothing = cancel), notes which name it would have offered each
// time, and raises Failure instead when one is set.
#pragma once

#include "OpenDialog.h"

#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class TFakeOpenDialog final : public TOpenDialog {
public:
    std::deque<std::optional<std::string>> Answers;
    std::vector<std::string> Offered;
    std::exception_ptr Failure;

    bool Execute() override {
        Offered.push_back(FileName());
        if (Failure)
            std::rethrow_exception(Failure);
        std::optional<std::string> Answer;
        if (!Answers.empty()) {
            Answer = Answers.front();
            Answers.pop_front();
        }
        if (!Answer)
            return false;
        SetFileName(*Answer);
        return true;
    }
};
