// The one exception type for failed file operations. It carries the error code
// (errno, or one of the codes below) and a German text naming the error.
#pragma once

#include <stdexcept>
#include <string>

// A record read that finds fewer bytes than one record.
constexpr int ioReadBeyondEnd = 100;

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int ErrorCode);
    EInOutError(int ErrorCode, const std::string& Text);

    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

// German name of an error code; unknown codes are given by number.
std::string InOutErrorText(int ErrorCode);

// The error report ends a text with a full stop when its last character sorts
// after the full stop (so "...gefunden" gains one, "...!" and "...)" do not).
std::string WithFullStop(std::string Text);

// The program's title as the error report shows it: the program file's name
// without folder and without anything from its first dot on, first letter
// upper case, every later letter lower case ("mitgliederexport" gives
// "Mitgliederexport").
std::string ProgramTitle(const std::string& ProgramPath);

// Raises EInOutError for the current errno.
[[noreturn]] void RaiseLastError();
