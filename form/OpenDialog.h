// OpenDialog1 as the window's behaviour sees it: asks for an existing member
// file. Each window toolkit supplies the real dialog; a test answers in its
// place.
#pragma once

#include <string>
#include <utility>

class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;

    // Shows the dialog; true when the user confirmed a file, whose full name
    // FileName then gives. FileName is offered again on the next Execute.
    virtual bool Execute() = 0;

    // UTF-8, as every text of the front ends.
    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(std::string FileName) { FFileName = std::move(FileName); }

private:
    std::string FFileName;
};
