// The one exception type for failed file operations. It carries the error code
// (errno, or one of the codes below) and a German text naming the error.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

// A record read that finds fewer bytes than one record.
constexpr int ioReadBeyondEnd = 100;
// The export was cancelled at the caller's request. Interrupted calls are
// always repeated, so this code never stands for anything else.
constexpr int ioCancelled = EINTR;
constexpr const char* CancelledText = "Der Export wurde abgebrochen";
// Standard output is closed (EBADF): said plainly, since a number or "bad
// descriptor" tells a script's author nothing.
constexpr const char* ClosedStandardOutputText = "Die Standardausgabe ist geschlossen";

// Which of the export's files a failure concerns, for a front end that names it.
enum class TFileRole { frNone, frMember, frRate, frTarget };
// A Windows error with no POSIX counterpart: this base plus its Windows code.
constexpr int ioWin32ErrorBase = 0x10000;

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int ErrorCode);
    EInOutError(int ErrorCode, const std::string& Text);

    int ErrorCode() const noexcept { return FErrorCode; }
    TFileRole Role() const noexcept { return FRole; }
    // The file's name as the export was given it; empty for standard output.
    const std::string& FileName() const noexcept { return FFileName; }
    // Names the file the failure concerns; a failure already named keeps its file.
    void NameFile(TFileRole Role, const std::string& FileName);

private:
    int FErrorCode;
    TFileRole FRole = TFileRole::frNone;
    std::string FFileName;
};

// German name of an error code; unknown codes are given by number.
std::string InOutErrorText(int ErrorCode);

// Raises EInOutError for the current errno.
[[noreturn]] void RaiseLastError();
