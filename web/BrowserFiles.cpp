// The core's file services in the browser (see BrowserFiles.h). The page
// answers through the imports below, which the Worker's script defines
// (worker.js): a read waits for the page's slice, so the export, which reads
// synchronously, is suspended there by Asyncify and resumed with the bytes.
#include "BrowserFiles.h"

#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <emscripten.h>
#include <map>
#include <optional>

// clang-format off
EM_ASYNC_JS(int, mgx_read, (double File, double Offset, int Count, unsigned char* Buffer), {
    const Bytes = await MgxHost.read(File, Offset, Count);
    if (Bytes === null)
        return -1;
    HEAPU8.set(Bytes, Buffer);
    return Bytes.byteLength;
});
EM_JS(void, mgx_write, (const char* Bytes, int Count), {
    MgxHost.write(HEAPU8.subarray(Bytes, Bytes + Count));
});
EM_JS(void, mgx_truncate, (double Length), {
    MgxHost.truncate(Length);
});
// clang-format on

namespace {

using namespace fsys;
using browserfiles::TChosenFile;
using browserfiles::TSession;

constexpr std::uint64_t FolderDevice = 1;
constexpr std::uint64_t TargetDevice = 2;

struct TOpenFile {
    // A chosen file, by its index; or the target.
    std::optional<std::size_t> Chosen;
    std::uint64_t Position = 0;
    std::uint64_t TargetSize = 0;
    std::uint64_t TargetIndex = 0;
};

// The file table of the page: the OS keeps its own, the browser has none.
struct TBrowserFolder {
    std::vector<TChosenFile> Files;
    std::optional<TSession> Session;
    std::map<THandle, TOpenFile> Open;
    THandle NextHandle = 3;
    std::uint64_t Targets = 0;
};

TBrowserFolder& Folder() {
    static TBrowserFolder Instance;
    return Instance;
}

int Fail(int Error) {
    errno = Error;
    return -1;
}

// The working folder is the only one: "" and "." name it, "./x" is "x".
std::optional<std::string> InFolder(const std::string& Path) {
    std::string Name = Path;
    while (Name.rfind("./", 0) == 0)
        Name.erase(0, 2);
    if (Name.find('/') != std::string::npos)
        return std::nullopt;
    return Name;
}

bool IsFolder(const std::string& Name) {
    return Name.empty() || Name == ".";
}

std::optional<std::size_t> ChosenIndex(const std::string& Name) {
    TBrowserFolder& F = Folder();
    if (F.Session && Name == F.Session->Target)
        return std::nullopt;
    for (std::size_t I = 0; I < F.Files.size(); ++I)
        if (F.Files[I].Name == Name)
            return I;
    return std::nullopt;
}

std::uint64_t SizeSeen(std::size_t Index) {
    const TBrowserFolder& F = Folder();
    const std::uint64_t Limit = F.Session ? F.Session->ReadLimit : UINT64_MAX;
    return std::min(F.Files[Index].Size, Limit);
}

TFileInfo ChosenInfo(std::size_t Index) {
    return {TFileKind::Regular, SizeSeen(Index), {FolderDevice, Folder().Files[Index].Key}};
}

TOpenFile* Lookup(THandle File) {
    auto Found = Folder().Open.find(File);
    return Found == Folder().Open.end() ? nullptr : &Found->second;
}

std::ptrdiff_t ReadChosen(TOpenFile& File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    const std::uint64_t Size = SizeSeen(*File.Chosen);
    if (Offset >= Size || Count == 0)
        return 0;
    const auto Wanted = static_cast<int>(
        std::min<std::uint64_t>({Count, Size - Offset, static_cast<std::uint64_t>(INT32_MAX)}));
    const TBrowserFolder& F = Folder();
    const int Got =
        mgx_read(static_cast<double>(F.Files[*File.Chosen].Key), static_cast<double>(Offset),
                 Wanted, static_cast<unsigned char*>(Buffer));
    // The browser refuses the bytes of a file that was changed, replaced
    // or deleted since the user chose it: what the user chose is gone, as
    // a stale handle's file is.
    if (Got < 0)
        return Fail(ESTALE);
    if (F.Session && F.Session->Progress && F.Files[*File.Chosen].Name == F.Session->MemberFile)
        F.Session->Progress(Offset + static_cast<std::uint64_t>(Got), Size);
    return Got;
}

} // namespace

namespace browserfiles {

void ChooseFiles(std::vector<TChosenFile> Files) {
    Folder().Files = std::move(Files);
}

const std::vector<TChosenFile>& ChosenFiles() {
    return Folder().Files;
}

namespace {

bool Unsavable(char C) {
    const auto Byte = static_cast<unsigned char>(C);
    return Byte < 0x20 || Byte == 0x7F ||
           std::string_view("\\/:*?\"<>|").find(C) != std::string_view::npos;
}

bool UnsavableAtEnd(char C) {
    return C == '.' || C == ' ';
}

} // namespace

bool SavesUnderItsName(std::string_view Name) {
    return !Name.empty() && std::none_of(Name.begin(), Name.end(), Unsavable) &&
           !UnsavableAtEnd(Name.front()) && !UnsavableAtEnd(Name.back());
}

std::string SavableName(std::string Name) {
    std::replace_if(Name.begin(), Name.end(), Unsavable, '_');
    for (std::size_t I = 0; I < Name.size() && UnsavableAtEnd(Name[I]); ++I)
        Name[I] = '_';
    for (std::size_t I = Name.size(); I > 0 && UnsavableAtEnd(Name[I - 1]); --I)
        Name[I - 1] = '_';
    return Name;
}

TSessionScope::TSessionScope(TSession Session) {
    Folder().Session = std::move(Session);
}

TSessionScope::~TSessionScope() {
    Folder().Session.reset();
    Folder().Open.clear();
}

} // namespace browserfiles

namespace fsys {

THandle Open(const std::string& Path, TOpenMode Mode) {
    TBrowserFolder& F = Folder();
    const auto Name = InFolder(Path);
    if (!Name)
        return Fail(ENOENT);
    if (IsFolder(*Name))
        return Fail(EISDIR);
    const auto Index = ChosenIndex(*Name);
    TOpenFile File;
    if (IsReading(Mode)) {
        if (!Index)
            return Fail(ENOENT);
        File.Chosen = Index;
    } else {
        // The chosen files are the user's: the page can read them, never
        // write them.
        if (Index)
            return Fail(Mode == TOpenMode::omWriteCreateNew ? EEXIST : EACCES);
        if (Mode == TOpenMode::omWriteExisting || !F.Session)
            return Fail(ENOENT);
        File.TargetIndex = ++F.Targets;
    }
    const THandle Handle = F.NextHandle++;
    F.Open.emplace(Handle, File);
    return Handle;
}

int FileStatus(THandle File, TFileInfo* Info) {
    const TOpenFile* Open = Lookup(File);
    if (!Open)
        return Fail(EBADF);
    if (Open->Chosen)
        *Info = ChosenInfo(*Open->Chosen);
    else
        *Info = {TFileKind::Regular, Open->TargetSize, {TargetDevice, Open->TargetIndex}};
    return 0;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    const auto Name = InFolder(Path);
    if (!Name)
        return Fail(ENOENT);
    if (IsFolder(*Name)) {
        *Info = {TFileKind::Directory, 0, {FolderDevice, 0}};
        return 0;
    }
    const auto Index = ChosenIndex(*Name);
    if (!Index)
        return Fail(ENOENT);
    *Info = ChosenInfo(*Index);
    return 0;
}

// The chosen files are files: the browser gives no links.
bool IsLink(const std::string&) {
    return false;
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    TOpenFile* Open = Lookup(File);
    if (!Open || !Open->Chosen)
        return Fail(EBADF);
    const std::ptrdiff_t Got = ReadChosen(*Open, Buffer, Count, Open->Position);
    if (Got > 0)
        Open->Position += static_cast<std::uint64_t>(Got);
    return Got;
}

std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    TOpenFile* Open = Lookup(File);
    if (!Open || !Open->Chosen)
        return Fail(EBADF);
    return ReadChosen(*Open, Buffer, Count, Offset);
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    TOpenFile* Open = Lookup(File);
    if (!Open || Open->Chosen)
        return Fail(EBADF);
    const auto Bytes = static_cast<const char*>(Buffer);
    if (std::string* Kept = Folder().Session->Kept)
        Kept->append(Bytes, Count);
    else
        mgx_write(Bytes, static_cast<int>(Count));
    Open->TargetSize += Count;
    return static_cast<std::ptrdiff_t>(Count);
}

// The page's target never keeps a write waiting.
std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int) {
    return Write(File, Buffer, Count);
}

int Truncate(THandle File, std::uint64_t Length) {
    TOpenFile* Open = Lookup(File);
    if (!Open || Open->Chosen)
        return Fail(EBADF);
    if (Length > Open->TargetSize)
        return Fail(EINVAL);
    if (std::string* Kept = Folder().Session->Kept)
        Kept->resize(static_cast<std::size_t>(Length));
    else
        mgx_truncate(static_cast<double>(Length));
    Open->TargetSize = Length;
    return 0;
}

// The page's target is its own: no other writer reaches it.
int LockForWriting(THandle) {
    return 0;
}

int Position(THandle File, std::uint64_t* Offset) {
    TOpenFile* Open = Lookup(File);
    if (!Open)
        return Fail(EBADF);
    *Offset = Open->Chosen ? Open->Position : Open->TargetSize;
    return 0;
}

THandle DuplicateStandardOutput() {
    return Fail(EBADF);
}

int Close(THandle File) {
    return Folder().Open.erase(File) == 1 ? 0 : Fail(EBADF);
}

int ListFolder(const std::string& Path, std::vector<std::string>* Names) {
    const auto Name = InFolder(Path);
    if (!Name || !IsFolder(*Name))
        return Fail(ENOENT);
    Names->clear();
    for (const TChosenFile& File : Folder().Files)
        if (ChosenIndex(File.Name))
            Names->push_back(File.Name);
    return 0;
}

// The page's files have no links: each is reached by the name it was chosen
// or is downloaded under.
std::string FinalName(THandle) {
    return {};
}

} // namespace fsys
