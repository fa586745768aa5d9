/*
 * Implements the fsys file functions as thin wrappers over the system calls, and lets a test make
 * one chosen call fail. Constructing a TInjectedFault stores the fault in a single shared plan,
 * and destroying it disarms the plan. Each wrapper finds the file name for its path or descriptor
 * and asks ShouldFail; unless the fault strikes, the real call goes ahead. Descriptors are tied to
 * names when opened or duplicated, so later calls on them can be matched by file.
 */
#include "FaultInjection.h"

#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace faults {

namespace {

// Names lives on from one fault to the next, while the other members are set afresh on arming.
struct TPlan {
    std::optional<TFault> Fault;
    int Calls = 0;
    bool Fired = false;
    std::uint64_t BytesRead = 0;
    std::uint64_t BytesWritten = 0;
    // The name each descriptor opened through the seam was opened under.
    std::map<int, std::string> Names;
};

TPlan& Plan() {
    static TPlan ThePlan;
    return ThePlan;
}

bool EndsWith(std::string_view Text, std::string_view Suffix) {
    return Text.size() >= Suffix.size() && Text.substr(Text.size() - Suffix.size()) == Suffix;
}

// Compares only the end of the name, so a test can give a bare file name though the code opens a
// full path. With no fault armed nothing matches.
bool Matches(std::string_view Name) {
    const auto& Fault = Plan().Fault;
    return Fault && EndsWith(Name, Fault->FileSuffix);
}

std::string NameOf(int Fd) {
    const auto Found = Plan().Names.find(Fd);
    return Found == Plan().Names.end() ? std::string() : Found->second;
}

// Counts the call and answers whether it is the one to fail; errno is set then.
bool ShouldFail(TOperation Operation, std::string_view Name) {
    TPlan& P = Plan();
    // Calls for another operation or file leave the count alone.
    if (!P.Fault || P.Fault->Operation != Operation || !Matches(Name))
        return false;
    // Counting starts at 1 and goes on after the hit: with CallNumber 3 two matching calls pass,
    // the third fails, and the fourth passes again.
    if (++P.Calls != P.Fault->CallNumber)
        return false;
    P.Fired = true;
    errno = P.Fault->Errno;
    return true;
}

// Overwrites any older entry, since the system reuses descriptor numbers. A failed open is not
// recorded.
int Remember(int Fd, std::string Name) {
    if (Fd >= 0)
        Plan().Names[Fd] = std::move(Name);
    return Fd;
}

} // namespace

std::string_view OperationName(TOperation Operation) {
    switch (Operation) {
    case TOperation::Open:
        return "open";
    case TOperation::FileStatus:
        return "fstat";
    case TOperation::PathStatus:
        return "stat";
    case TOperation::Read:
        return "read";
    case TOperation::Write:
        return "write";
    case TOperation::Truncate:
        return "ftruncate";
    case TOperation::Duplicate:
        return "dup";
    case TOperation::Close:
        return "close";
    }
    return "?";
}

TInjectedFault::TInjectedFault(TFault Fault) {
    TPlan& P = Plan();
    // Throwing here leaves the earlier fault armed, as no destructor runs for an object whose
    // constructor threw.
    if (P.Fault)
        throw std::logic_error("only one fault may be armed at a time");
    P.Fault = std::move(Fault);
    P.Calls = 0;
    P.Fired = false;
    P.BytesRead = P.BytesWritten = 0;
}

// Drops only the fault; the counters keep their values until the next one is armed.
TInjectedFault::~TInjectedFault() {
    Plan().Fault.reset();
}

// Tells a test whether the chosen call was ever reached; a CallNumber above the number of matching
// calls never fires.
bool TInjectedFault::Fired() const {
    return Plan().Fired;
}
std::uint64_t TInjectedFault::BytesRead() const {
    return Plan().BytesRead;
}
std::uint64_t TInjectedFault::BytesWritten() const {
    return Plan().BytesWritten;
}

} // namespace faults

namespace fsys {

using faults::TOperation;

int Open(const char* Path, int Flags, mode_t Mode) {
    // An injected failure returns before the system call, so no file is created or truncated.
    if (faults::ShouldFail(TOperation::Open, Path))
        return -1;
    return faults::Remember(::open(Path, Flags, Mode), Path);
}

int FileStatus(int Fd, struct stat* Status) {
    if (faults::ShouldFail(TOperation::FileStatus, faults::NameOf(Fd)))
        return -1;
    return ::fstat(Fd, Status);
}

int PathStatus(const char* Path, struct stat* Status) {
    if (faults::ShouldFail(TOperation::PathStatus, Path))
        return -1;
    return ::stat(Path, Status);
}

ssize_t Read(int Fd, void* Buffer, size_t Count) {
    const std::string Name = faults::NameOf(Fd);
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    const ssize_t Done = ::read(Fd, Buffer, Count);
    // Counts bytes really transferred for the matching file, whichever operation the fault is for.
    // End of file and errors add nothing.
    if (Done > 0 && faults::Matches(Name))
        faults::Plan().BytesRead += static_cast<std::uint64_t>(Done);
    return Done;
}

ssize_t Write(int Fd, const void* Buffer, size_t Count) {
    const std::string Name = faults::NameOf(Fd);
    if (faults::ShouldFail(TOperation::Write, Name))
        return -1;
    const ssize_t Done = ::write(Fd, Buffer, Count);
    if (Done > 0 && faults::Matches(Name))
        faults::Plan().BytesWritten += static_cast<std::uint64_t>(Done);
    return Done;
}

int Truncate(int Fd, off_t Length) {
    if (faults::ShouldFail(TOperation::Truncate, faults::NameOf(Fd)))
        return -1;
    return ::ftruncate(Fd, Length);
}

int Duplicate(int Fd) {
    // Standard output was not opened through Open, so it gets a fixed name that a fault can match.
    // The copy inherits the name, so its writes and close match too.
    const std::string Name = Fd == STDOUT_FILENO ? "<stdout>" : faults::NameOf(Fd);
    if (faults::ShouldFail(TOperation::Duplicate, Name))
        return -1;
    return faults::Remember(::fcntl(Fd, F_DUPFD_CLOEXEC, 0), Name);
}

int Close(int Fd) {
    // The name must be copied before the erase, because ShouldFail still needs it.
    const std::string Name = faults::NameOf(Fd);
    faults::Plan().Names.erase(Fd);
    // Linux releases the descriptor even when close reports a failure, so the
    // injected failure releases it too: a leak the export causes stays visible.
    const bool Fail = faults::ShouldFail(TOperation::Close, Name);
    // The real close may overwrite errno, so the injected value is kept and put back.
    const int Saved = errno;
    const int Result = ::close(Fd);
    if (Fail) {
        errno = Saved;
        return -1;
    }
    return Result;
}

} // namespace fsys
