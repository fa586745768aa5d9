// Faults on demand for the export's file services: a test arms one, and the
// stand-in file services linked in place of the real ones (mgx_filesystem)
// fail the chosen call. Two stand-ins take the plan: the real POSIX files
// (FaultyFileSystemPosix.cpp) and files held in memory (MemoryFileSystem.cpp).
//
// The plan of faults is necessarily program-wide: the seam is a set of free
// functions, and the export has no way to hand a plan down to them.
#pragma once

#include "FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace faults {

enum class TOperation {
    Open,
    FileStatus,
    PathStatus,
    Read,
    Write,
    Truncate,
    Duplicate,
    Close,
    ListFolder
};

std::string_view OperationName(TOperation Operation);

// The Nth call (counting from 1) of Operation on a file whose name ends in
// FileSuffix fails with Errno. Calls on a descriptor are matched by the name
// it was opened under; a duplicate of standard output is named "<stdout>".
// An empty suffix matches every file.
struct TFault {
    TOperation Operation;
    std::string FileSuffix;
    int CallNumber = 1;
    int Errno = 0;
};

// Arms one fault for its lifetime. Faults of different operations may be
// armed at the same time (a write that fails, then the cut-back after it).
class TInjectedFault {
public:
    explicit TInjectedFault(TFault Fault);
    TInjectedFault(const TInjectedFault&) = delete;
    TInjectedFault& operator=(const TInjectedFault&) = delete;
    ~TInjectedFault();

    // True once the chosen call has been made (and failed).
    bool Fired() const;
    // Bytes that reads or writes on files matching the suffix moved
    // successfully while the fault was armed.
    std::uint64_t BytesRead() const;
    std::uint64_t BytesWritten() const;
};

// Another program that rewrites a file in place while the export reads it:
// each of the first Times reads of a file whose name ends in FileSuffix
// takes at most PartBytes, and Rewrite runs right after it, before the next.
class TRewriteWhileRead {
public:
    TRewriteWhileRead(std::string FileSuffix, std::size_t PartBytes, int Times,
                      std::function<void()> Rewrite);
    TRewriteWhileRead(const TRewriteWhileRead&) = delete;
    TRewriteWhileRead& operator=(const TRewriteWhileRead&) = delete;
    ~TRewriteWhileRead();
    int Fired() const { return FFired; }

    // For the stand-in file services: how much a read of Count bytes of the
    // file Name may take, and the rewrite after it.
    static std::size_t ReadLimit(std::string_view Name, std::size_t Count);
    static void AfterRead(std::string_view Name);

private:
    std::string FSuffix;
    std::size_t FPartBytes;
    int FTimes;
    std::function<void()> FRewrite;
    int FFired = 0;
};

// A file system that gives a file another identity at every look, as some
// network shares and FUSE file systems do, and says so (StableIdentity).
class TUnstableIdentities {
public:
    TUnstableIdentities();
    TUnstableIdentities(const TUnstableIdentities&) = delete;
    TUnstableIdentities& operator=(const TUnstableIdentities&) = delete;
    ~TUnstableIdentities();

    // For the stand-in file services: the identity of this look.
    static void Apply(fsys::TFileInfo& Info);
};

// Another program that writes a file beside the export: Write runs once,
// right after the export's first write to a file whose name ends in
// FileSuffix.
class TWriteBeside {
public:
    TWriteBeside(std::string FileSuffix, std::function<void()> Write);
    TWriteBeside(const TWriteBeside&) = delete;
    TWriteBeside& operator=(const TWriteBeside&) = delete;
    ~TWriteBeside();
    bool Fired() const { return FFired; }

    // For the stand-in file services, after each write.
    static void AfterWrite(std::string_view Name);

private:
    std::string FSuffix;
    std::function<void()> FWrite;
    bool FFired = false;
};

} // namespace faults
