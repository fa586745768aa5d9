// The one exception type for failed file operations. It carries the error code
// (errno, or one of the codes below) and a German text naming the error.
#pragma once

#include <stdexcept>
#include <string>

// A record read that finds fewer bytes than one record.
constexpr int ioReadBeyondEnd = 100;
// A Windows error with no POSIX counterpart: this base plus its Windows code.
constexpr int ioWin32ErrorBase = 0x10000;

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

// Raises EInOutError for the current errno.
[[noreturn]] void RaiseLastError();
