// The file services on the Win32 API. Names are UTF-8 inside the program and
// UTF-16 towards Windows, so every name a user can type works, whatever the
// ANSI code page of the machine.
//
// A member or rate file is opened for reading and shared for reading only:
// while an export runs, no handle can write it, so a target that is the member
// file under any other name (another spelling, a hard link, a junction, a
// mapped drive) fails to open with a sharing violation before anything is
// emptied.
#include "FileSystem.h"
#include "InOutError.h"
#include "Utf16.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <windows.h>

namespace fsys {

namespace {

// Not in MinGW's winerror.h.
constexpr DWORD ErrorDiskQuotaExceeded = 1295;

// What the POSIX side would have answered for the same situation, so that
// the one table of German texts serves here too. A code with no counterpart
// keeps its Windows number, so the report can still name it.
int ErrnoOf(DWORD Error) {
    switch (Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: // a missing folder: ENOENT on POSIX too
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return EIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ErrorDiskQuotaExceeded:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY:
    case ERROR_NO_UNICODE_TRANSLATION:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return ioWin32ErrorBase + static_cast<int>(Error);
    }
}

int Fail(DWORD Error) {
    errno = ErrnoOf(Error);
    return -1;
}

int FailLast() {
    return Fail(GetLastError());
}

HANDLE HandleOf(THandle File) {
    return reinterpret_cast<HANDLE>(File);
}

bool Widen(const std::string& Utf8, std::wstring* Wide) {
    const auto Exact = Utf8ToUtf16Exact(Utf8);
    if (Exact)
        *Wide = *Exact;
    return Exact.has_value();
}

bool IsFolder(const std::wstring& Name) {
    const DWORD Attributes = GetFileAttributesW(Name.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct TCloser {
    HANDLE Handle;
    ~TCloser() { CloseHandle(Handle); }
};

} // namespace

THandle Open(const std::string& Path, TOpenMode Mode) {
    std::wstring Name;
    if (!Widen(Path, &Name)) {
        errno = EINVAL;
        return NoHandle;
    }
    // The empty name is no file on Windows either; POSIX answers ENOENT.
    if (Name.empty()) {
        errno = ENOENT;
        return NoHandle;
    }
    DWORD Access = GENERIC_WRITE;
    DWORD Disposition = OPEN_EXISTING;
    DWORD Flags = FILE_ATTRIBUTE_NORMAL;
    // What the files the export reads are locked against: nobody writes them
    // while they are open.
    DWORD Share = FILE_SHARE_READ;
    switch (Mode) {
    case TOpenMode::omReadAlongside:
        // Our own handle writes the file: it must be let in.
        Share |= FILE_SHARE_WRITE;
        [[fallthrough]];
    case TOpenMode::omRead:
        Access = GENERIC_READ;
        Disposition = OPEN_EXISTING;
        // Opens a folder too, so the reader can name it as one, as on POSIX.
        Flags |= FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN;
        break;
    case TOpenMode::omWriteCreateNew:
        Disposition = CREATE_NEW;
        break;
    case TOpenMode::omWriteExisting:
        Disposition = OPEN_EXISTING;
        break;
    }
    const HANDLE File =
        CreateFileW(Name.c_str(), Access, Share, nullptr, Disposition, Flags, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        const DWORD Error = GetLastError();
        // Windows refuses to open a folder for writing with "access denied";
        // POSIX says what it is.
        if (Error == ERROR_ACCESS_DENIED && !IsReading(Mode) && IsFolder(Name))
            errno = EISDIR;
        else
            Fail(Error);
        return NoHandle;
    }
    return reinterpret_cast<THandle>(File);
}

// A share's server makes up the file index, and some make up a new one for
// every handle.
bool OnNetworkShare(HANDLE Handle) {
    FILE_REMOTE_PROTOCOL_INFO Remote;
    return GetFileInformationByHandleEx(Handle, FileRemoteProtocolInfo, &Remote, sizeof Remote);
}

int FileStatus(THandle File, TFileInfo* Info) {
    const HANDLE Handle = HandleOf(File);
    SetLastError(NO_ERROR);
    const DWORD Type = GetFileType(Handle);
    if (Type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return FailLast();
    *Info = TFileInfo{};
    if (Type == FILE_TYPE_PIPE) {
        Info->Kind = TFileKind::Pipe;
        return 0;
    }
    if (Type != FILE_TYPE_DISK) {
        Info->Kind = TFileKind::Other; // the console, NUL, a printer port
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION Data;
    if (GetFileInformationByHandle(Handle, &Data)) {
        const bool Folder = Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        Info->Kind = Folder ? TFileKind::Directory : TFileKind::Regular;
        Info->Size = Folder ? 0 : std::uint64_t(Data.nFileSizeHigh) << 32 | Data.nFileSizeLow;
        Info->Identity = {Data.dwVolumeSerialNumber,
                          std::uint64_t(Data.nFileIndexHigh) << 32 | Data.nFileIndexLow};
        Info->Modified =
            static_cast<std::int64_t>(std::uint64_t(Data.ftLastWriteTime.dwHighDateTime) << 32 |
                                      Data.ftLastWriteTime.dwLowDateTime);
        Info->StableIdentity = !OnNetworkShare(Handle);
        return 0;
    }
    // A handle without the right to read attributes (Wine hands a program
    // its inherited standard output so) still tells its size and file id.
    const DWORD Error = GetLastError();
    FILE_STANDARD_INFO Standard;
    FILE_ID_INFO Id;
    if (!GetFileInformationByHandleEx(Handle, FileStandardInfo, &Standard, sizeof Standard))
        return Fail(Error);
    Info->Kind = Standard.Directory ? TFileKind::Directory : TFileKind::Regular;
    Info->Size = Standard.Directory ? 0 : static_cast<std::uint64_t>(Standard.EndOfFile.QuadPart);
    if (GetFileInformationByHandleEx(Handle, FileIdInfo, &Id, sizeof Id)) {
        std::uint64_t Index = 0;
        std::memcpy(&Index, Id.FileId.Identifier, sizeof Index);
        Info->Identity = {static_cast<std::uint64_t>(Id.VolumeSerialNumber & 0xFFFFFFFF), Index};
    }
    return 0;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    std::wstring Name;
    if (!Widen(Path, &Name))
        return Fail(ERROR_INVALID_NAME);
    if (Name.empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    // Asking for the attributes alone never meets a sharing violation, so a
    // member file that an export holds open is still found. Links and
    // junctions are followed.
    const HANDLE File = CreateFileW(Name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return FailLast();
    const TCloser Closer{File};
    return FileStatus(reinterpret_cast<THandle>(File), Info);
}

bool IsLink(const std::string& Path) {
    std::wstring Name;
    if (!Widen(Path, &Name) || Name.empty())
        return false;
    const DWORD Attributes = GetFileAttributesW(Name.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    DWORD Done = 0;
    const DWORD Want = Count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Count);
    if (!ReadFile(HandleOf(File), Buffer, Want, &Done, nullptr)) {
        // A pipe whose writer has gone is at its end, as on POSIX.
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        return FailLast();
    }
    return static_cast<std::ptrdiff_t>(Done);
}

std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    // A read at an offset moves the position of a synchronous handle; the
    // position is put back, since the same handle may be written next.
    LARGE_INTEGER Zero{}, Position{};
    if (!SetFilePointerEx(HandleOf(File), Zero, &Position, FILE_CURRENT))
        return FailLast();
    OVERLAPPED At{};
    At.Offset = static_cast<DWORD>(Offset & 0xFFFFFFFFu);
    At.OffsetHigh = static_cast<DWORD>(Offset >> 32);
    DWORD Done = 0;
    const DWORD Want = Count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Count);
    const BOOL Read = ReadFile(HandleOf(File), Buffer, Want, &Done, &At);
    const DWORD Error = GetLastError();
    SetFilePointerEx(HandleOf(File), Position, nullptr, FILE_BEGIN);
    if (!Read)
        return Error == ERROR_HANDLE_EOF ? 0 : Fail(Error);
    return static_cast<std::ptrdiff_t>(Done);
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    DWORD Done = 0;
    const DWORD Want = Count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Count);
    if (!WriteFile(HandleOf(File), Buffer, Want, &Done, nullptr))
        return FailLast();
    return static_cast<std::ptrdiff_t>(Done);
}

// A console's Ctrl+C does not interrupt a write on Windows, so no write here
// waits on a stop: nothing to bound.
std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int) {
    return Write(File, Buffer, Count);
}

int Truncate(THandle File, std::uint64_t Length) {
    // Sets the end without moving the position, like ftruncate.
    FILE_END_OF_FILE_INFO End;
    End.EndOfFile.QuadPart = static_cast<LONGLONG>(Length);
    if (!SetFileInformationByHandle(HandleOf(File), FileEndOfFileInfo, &End, sizeof End))
        return FailLast();
    return 0;
}

// The target's sharing modes already keep a second writer out.
int LockForWriting(THandle) {
    return 0;
}

int Position(THandle File, std::uint64_t* Offset) {
    LARGE_INTEGER Zero{}, At{};
    if (!SetFilePointerEx(HandleOf(File), Zero, &At, FILE_CURRENT))
        return FailLast();
    *Offset = static_cast<std::uint64_t>(At.QuadPart);
    return 0;
}

THandle DuplicateStandardOutput() {
    const HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (Output == INVALID_HANDLE_VALUE)
        return FailLast();
    // A program started without standard output (from the Explorer) has none.
    if (Output == nullptr) {
        errno = EBADF;
        return NoHandle;
    }
    HANDLE Copy = nullptr;
    const HANDLE Process = GetCurrentProcess();
    if (!DuplicateHandle(Process, Output, Process, &Copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return FailLast();
    return reinterpret_cast<THandle>(Copy);
}

int Close(THandle File) {
    if (!CloseHandle(HandleOf(File)))
        return FailLast();
    return 0;
}

int ListFolder(const std::string& Folder, std::vector<std::string>* Names) {
    std::wstring Pattern;
    if (!Widen(Folder, &Pattern))
        return Fail(ERROR_INVALID_NAME);
    if (!Pattern.empty() && Pattern.back() != L'\\' && Pattern.back() != L'/')
        Pattern += L'\\';
    Pattern += L'*';
    WIN32_FIND_DATAW Entry;
    const HANDLE Find = FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Entry,
                                         FindExSearchNameMatch, nullptr, 0);
    if (Find == INVALID_HANDLE_VALUE)
        return FailLast();
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> Closer(Find, FindClose);
    Names->clear();
    do {
        const std::string Name = Utf16ToUtf8(Entry.cFileName);
        if (Name != "." && Name != "..")
            Names->push_back(Name);
    } while (FindNextFileW(Find, &Entry));
    const DWORD Error = GetLastError();
    return Error == ERROR_NO_MORE_FILES ? 0 : Fail(Error);
}

std::string FinalName(THandle File) {
    // Answers "\\?\C:\..." for a file on a drive; fails for a console or
    // a pipe. The first call with no room tells the length.
    const HANDLE Handle = HandleOf(File);
    const DWORD Flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD Needed = GetFinalPathNameByHandleW(Handle, nullptr, 0, Flags);
    if (Needed == 0)
        return {};
    std::wstring Name(Needed, L'\0');
    const DWORD Length = GetFinalPathNameByHandleW(Handle, Name.data(), Needed, Flags);
    if (Length == 0 || Length >= Needed)
        return {};
    Name.resize(Length);
    // Shown as the user would type it: without the prefix that lifts the
    // length limit ("\\?\UNC\server\..." back to "\\server\...").
    if (Name.starts_with(L"\\\\?\\UNC\\"))
        Name.erase(2, 6);
    else if (Name.starts_with(L"\\\\?\\"))
        Name.erase(0, 4);
    return Utf16ToUtf8(Name);
}

} // namespace fsys
