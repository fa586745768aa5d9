// The file services the export stands on. Every touch of the disk made by the
// export goes through these few calls, so that each platform brings its own
// implementation (FileSystemPosix.cpp, FileSystemWin32.cpp) and a test build
// can link one that makes any single operation fail or keeps files in memory.
//
// Names are UTF-8. A call that fails answers -1 (NoHandle for the opens) and
// leaves the reason in errno, with POSIX's codes on every platform, so that
// one table of German texts serves all of them.
#pragma once

#include "CaseFold.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fsys {

// What parts a folder from a name: Windows takes either slash.
#if defined(_WIN32)
constexpr const char* PathSeparators = "/\\";
#else
constexpr const char* PathSeparators = "/";
#endif

// A name parted into its folder (with the separator at its end, empty for
// the working folder) and the name within it.
inline std::pair<std::string, std::string> SplitFolder(const std::string& Name) {
    const auto Slash = Name.find_last_of(PathSeparators);
    if (Slash == std::string::npos)
        return {"", Name};
    return {Name.substr(0, Slash + 1), Name.substr(Slash + 1)};
}

// The name a file is saved under: Windows drops trailing dots and spaces
// ("M.MGB." creates M.MGB, "liste.xlsx " liste.xlsx).
inline std::string_view SavedName(std::string_view Name) {
#if defined(_WIN32)
    while (!Name.empty() && (Name.back() == '.' || Name.back() == ' '))
        Name.remove_suffix(1);
#endif
    return Name;
}

// Whether names are read as Windows reads them: devices in every folder,
// streams after a colon.
#if defined(_WIN32)
constexpr bool WindowsNames = true;
#else
constexpr bool WindowsNames = false;
#endif

// The device a name leads to on Windows (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9), in upper case: Windows opens it in every folder, in any
// letter case, with any extension and with trailing dots or spaces. Empty
// for the name of a file.
inline std::string WindowsDeviceName(std::string_view Name) {
    const auto Slash = Name.find_last_of("/\\");
    if (Slash != std::string_view::npos)
        Name.remove_prefix(Slash + 1);
    else if (Name.size() >= 2 && Name[1] == ':')
        Name.remove_prefix(2); // "C:NUL", on the drive's working folder
    // Up to the first dot or colon ("nul.tar.gz", "COM1:"), less the spaces
    // before it ("nul .txt").
    Name = Name.substr(0, Name.find_first_of(".:"));
    while (!Name.empty() && Name.back() == ' ')
        Name.remove_suffix(1);
    constexpr std::string_view Devices[] = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const std::string_view Device : Devices)
        if (SameIgnoringCase(Name, Device))
            return std::string(Device);
    return "";
}

// The file whose stream a name denotes on Windows ("MITGLIED.MGB:strom"
// gives "MITGLIED.MGB"): a colon in the name's last part, after a drive's.
// Empty for a name without a stream.
inline std::string WindowsStreamOwner(std::string_view Name) {
    std::size_t Start = Name.find_last_of("/\\");
    Start =
        Start == std::string_view::npos ? (Name.size() >= 2 && Name[1] == ':' ? 2 : 0) : Start + 1;
    const auto Colon = Name.find(':', Start);
    if (Colon == std::string_view::npos)
        return "";
    return std::string(Name.substr(0, Colon));
}

// A descriptor on POSIX, a HANDLE's value on Windows.
using THandle = std::intptr_t;
constexpr THandle NoHandle = -1;

// What makes two names the same file: device and inode on POSIX, volume
// serial number and file index on Windows.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Index = 0;
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// Whether two identities are one file. Where the system cannot name the
// volume of an inherited handle (Wine's standard output), the file index
// alone decides: refusing an export is better than writing over a file the
// export must keep.
inline bool SameFile(const TFileIdentity& A, const TFileIdentity& B) {
    return A == B || ((A.Device == 0 || B.Device == 0) && A.Index == B.Index);
}

enum class TFileKind { Regular, Directory, Pipe, Other };

struct TFileInfo {
    TFileKind Kind = TFileKind::Other;
    std::uint64_t Size = 0; // regular files only
    TFileIdentity Identity;
    // The last change of the file's bytes, in the system's own unit.
    std::int64_t Modified = 0;
    // False where the file system may give one file another identity at the
    // next look (FUSE, network shares, overlays): identities then only tell
    // files apart that surely are others.
    bool StableIdentity = true;
};

// Whether two looks at a name, one before and one after an open, found the
// same file. Where an identity may not last from one look to the next, the
// same kind, size and time of the last change stand for it, so that nobody
// is told of a change that nobody made.
inline bool SameFileSeen(const TFileInfo& Before, const TFileInfo& After) {
    if (Before.Identity == After.Identity)
        return true;
    return (!Before.StableIdentity || !After.StableIdentity) && Before.Kind == After.Kind &&
           Before.Size == After.Size && Before.Modified == After.Modified;
}

// How a file is opened. Member and rate files are only ever read, and on
// platforms that lock, no other handle may write them while they are open.
// No open waits for the other end of a pipe: a pipe without a reader fails
// with ENXIO. A handle never takes the place of a closed standard stream.
enum class TOpenMode {
    omRead,           // existing file, read only
    omReadAlongside,  // read only, beside a handle of our own that writes it
    omWriteCreateNew, // write only; fails with EEXIST when the name exists, even
                      // as a link (which is not followed)
    omWriteExisting,  // write only; fails with ENOENT when the name is missing
};

inline bool IsReading(TOpenMode Mode) {
    return Mode == TOpenMode::omRead || Mode == TOpenMode::omReadAlongside;
}

THandle Open(const std::string& Path, TOpenMode Mode);
int FileStatus(THandle File, TFileInfo* Info);
// Follows links; answers for the file a name leads to.
int PathStatus(const std::string& Path, TFileInfo* Info);
// Whether the name itself is a symbolic link (on Windows any reparse point:
// a link or a junction), not followed; false when that cannot be told.
bool IsLink(const std::string& Path);
std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count);
// Reads at a byte offset of a regular file; where the file position ends up
// afterwards is left open.
std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset);
// Waits while a pipe is full, even when its other end made it non-blocking.
std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count);
// Like Write, but waits at most Milliseconds for a full pipe to take
// something, then fails with EAGAIN; may write fewer bytes than Write would.
std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int Milliseconds);
int Truncate(THandle File, std::uint64_t Length);
// Keeps out every other writer that locks the same way (a second export, an
// office program that holds the file open) for as long as this handle stays
// open. Fails with EAGAIN when another holds the file; where the file system
// keeps no locks it fails with another code, and the caller goes on unlocked.
// Windows keeps a second writer out by its sharing modes and answers 0.
int LockForWriting(THandle File);
// Where the next write of the handle lands in a regular file.
int Position(THandle File, std::uint64_t* Offset);
// A handle of its own on the process's standard output.
THandle DuplicateStandardOutput();
int Close(THandle File);
// The names in a folder ("" is the working folder), without "." and "..".
int ListFolder(const std::string& Folder, std::vector<std::string>* Names);
// The full name of the file a handle is open on, as it is reached with every
// link followed; empty where the system cannot tell or the handle is no file
// in a folder (a pipe, a terminal).
std::string FinalName(THandle File);

} // namespace fsys
