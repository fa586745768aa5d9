/*
 * Provides the file services on a disk held in memory: a map from whole paths to nodes, and a
 * table of open handles that share those nodes. Tests fill and inspect the disk through memfs,
 * while the export works on the same disk through fsys. Operations that a fault can name consult
 * the plan of faults under the path or the name the handle was opened with, and an injected
 * failure leaves the files' bytes untouched. All of it is one static object without a lock, so it
 * serves one thread, and Reset is needed between tests that must not see each other's files.
 */
#include "MemoryFileSystem.h"

#include "FaultPlan.h"
#include "FileSystem.h"

#include <cerrno>
#include <map>
#include <memory>

namespace {

struct TNode {
    bool Folder = false;
    std::string Bytes;
    std::uint64_t Index = 0;
};

// The shared pointer keeps a node alive for its open handles even after the path has been given
// another node or the disk was reset.
struct TOpenFile {
    std::shared_ptr<TNode> Node;
    std::uint64_t Position = 0;
    // A handle works one way only: Read refuses one opened for writing, and Write and Truncate
    // refuse one opened for reading.
    bool Reading = false;
};

struct TDisk {
    // The transparent comparison lets a string_view be looked up without building a string, and
    // the sorted order is what ListFolder relies on to find a folder's entries side by side.
    std::map<std::string, std::shared_ptr<TNode>, std::less<>> Nodes;
    std::map<fsys::THandle, TOpenFile> Handles;
    // Not made with NewNode, which would call Disk() while this very object is still being built.
    // Its Index therefore stays 0 until the first Reset.
    std::shared_ptr<TNode> Stdout = std::make_shared<TNode>();
    // Starts behind the standard descriptors 0 to 2 and only counts up, so a handle used after its
    // close finds nothing instead of another file.
    fsys::THandle NextHandle = 3;
    std::uint64_t NextIndex = 1;
};

TDisk& Disk() {
    static TDisk TheDisk;
    return TheDisk;
}

// The folder part of a path: "/M" for "/M/M.MGB", "" for "M.MGB".
std::string_view FolderOf(std::string_view Path) {
    const auto Slash = Path.find_last_of('/');
    return Slash == std::string_view::npos ? std::string_view() : Path.substr(0, Slash);
}

bool FolderExists(std::string_view Folder) {
    // An empty folder part comes from a bare name or from a file directly under the root, as in
    // "/M.MGB"; both places count as present.
    if (Folder.empty())
        return true;
    const auto Found = Disk().Nodes.find(Folder);
    return Found != Disk().Nodes.end() && Found->second->Folder;
}

std::shared_ptr<TNode> NewNode(bool Folder) {
    auto Node = std::make_shared<TNode>();
    Node->Folder = Folder;
    Node->Index = Disk().NextIndex++;
    return Node;
}

void MakeFolders(std::string_view Folder) {
    // Works upwards: "/A/B" adds "/A/B", then "/A", and ends at the empty rest. It can stop at the
    // first folder found, because that one's parents were made along with it.
    while (!Folder.empty() && !FolderExists(Folder)) {
        Disk().Nodes[std::string(Folder)] = NewNode(true);
        Folder = FolderOf(Folder);
    }
}

std::shared_ptr<TNode> Find(std::string_view Path) {
    const auto Found = Disk().Nodes.find(Path);
    return Found == Disk().Nodes.end() ? nullptr : Found->second;
}

// The pointer stays valid while other handles come and go, since a std::map does not move its
// entries, but not beyond the Close of this handle.
TOpenFile* OpenFileOf(fsys::THandle Handle) {
    const auto Found = Disk().Handles.find(Handle);
    return Found == Disk().Handles.end() ? nullptr : &Found->second;
}

fsys::THandle Fail(int Code) {
    errno = Code;
    return fsys::NoHandle;
}

fsys::THandle NewHandle(std::shared_ptr<TNode> Node, bool Reading, std::string Name) {
    const fsys::THandle Handle = Disk().NextHandle++;
    Disk().Handles[Handle] = {std::move(Node), 0, Reading};
    return faults::Remember(Handle, std::move(Name));
}

fsys::TFileInfo InfoOf(const TNode& Node) {
    fsys::TFileInfo Info;
    Info.Kind = Node.Folder ? fsys::TFileKind::Directory : fsys::TFileKind::Regular;
    Info.Size = Node.Folder ? 0 : Node.Bytes.size();
    // The first part is the same for every node, so Index alone tells files apart. FileStatus and
    // PathStatus both come through here and agree on the identity of one file.
    Info.Identity = {1, Node.Index};
    return Info;
}

} // namespace

namespace memfs {

void Reset() {
    TDisk& D = Disk();
    // The names live in the plan of faults, not on this disk, so clearing Handles alone would
    // leave them behind. NextHandle and NextIndex run on, which keeps old handles and identities
    // from matching new files.
    for (const auto& [Handle, File] : D.Handles)
        faults::Forget(Handle);
    D.Nodes.clear();
    D.Handles.clear();
    D.Stdout = NewNode(false);
}

void PutFile(const std::string& Path, std::string_view Bytes) {
    MakeFolders(FolderOf(Path));
    auto Node = NewNode(false);
    Node->Bytes = Bytes;
    // Puts a new node in place instead of changing the old one: a handle already open goes on
    // reading the old bytes, while the next Open sees the new bytes under another Index.
    Disk().Nodes[Path] = std::move(Node);
}

void MakeFolder(const std::string& Path) {
    MakeFolders(Path);
}

// Returns a copy. An empty file gives an empty string, whereas a missing path or a folder gives
// nullopt.
std::optional<std::string> FileBytes(const std::string& Path) {
    const auto Node = Find(Path);
    if (!Node || Node->Folder)
        return std::nullopt;
    return Node->Bytes;
}

// The reference belongs to the current Stdout node, which Reset replaces, so it must not be kept
// across a Reset.
const std::string& StandardOutput() {
    return Disk().Stdout->Bytes;
}

std::size_t OpenHandleCount() {
    return Disk().Handles.size();
}

} // namespace memfs

namespace fsys {

using faults::TOperation;

THandle Open(const std::string& Path, TOpenMode Mode) {
    if (faults::ShouldFail(TOperation::Open, Path))
        return NoHandle;
    auto Node = Find(Path);
    // A folder can be opened for reading, as on POSIX; it is Read that then answers EISDIR.
    if (IsReading(Mode))
        return Node ? NewHandle(std::move(Node), true, Path) : Fail(ENOENT);
    if (Node && Node->Folder)
        return Fail(EISDIR);
    if (Node && Mode == TOpenMode::omWriteCreateNew)
        return Fail(EEXIST);
    if (!Node) {
        // A file is created only in a folder that exists: "/M/X.TXT" needs an earlier PutFile
        // below "/M" or a MakeFolder.
        if (Mode == TOpenMode::omWriteExisting || Path.empty() || !FolderExists(FolderOf(Path)))
            return Fail(ENOENT);
        Node = NewNode(false);
        Disk().Nodes[Path] = Node;
    }
    // An existing file keeps its bytes here and is overwritten from position 0; dropping the old
    // text takes a Truncate.
    return NewHandle(std::move(Node), false, Path);
}

int FileStatus(THandle File, TFileInfo* Info) {
    if (faults::ShouldFail(TOperation::FileStatus, faults::NameOf(File)))
        return -1;
    const TOpenFile* Open = OpenFileOf(File);
    if (!Open)
        return errno = EBADF, -1;
    *Info = InfoOf(*Open->Node);
    return 0;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    if (faults::ShouldFail(TOperation::PathStatus, Path))
        return -1;
    const auto Node = Find(Path);
    if (!Node)
        return errno = ENOENT, -1;
    *Info = InfoOf(*Node);
    return 0;
}

// The files held in memory know no links.
bool IsLink(const std::string&) {
    return false;
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    TOpenFile* Open = OpenFileOf(File);
    if (!Open || !Open->Reading)
        return errno = EBADF, -1;
    if (Open->Node->Folder)
        return errno = EISDIR, -1;
    const std::string& Bytes = Open->Node->Bytes;
    // std::string::copy throws for a start beyond the end, hence the test before it. With 10
    // bytes, Position 8 and Count 4 it copies 2, and the next read returns 0 for the end.
    const std::size_t Done = Open->Position >= Bytes.size()
                                 ? 0
                                 : Bytes.copy(static_cast<char*>(Buffer), Count,
                                              static_cast<std::size_t>(Open->Position));
    Open->Position += Done;
    faults::CountRead(Name, Done);
    return static_cast<std::ptrdiff_t>(Done);
}

std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    const TOpenFile* Open = OpenFileOf(File);
    if (!Open || !Open->Reading)
        return errno = EBADF, -1;
    if (Open->Node->Folder)
        return errno = EISDIR, -1;
    const std::string& Bytes = Open->Node->Bytes;
    // Offset stands in for the handle's own Position, which is neither used nor moved.
    const std::size_t Done = Offset >= Bytes.size() ? 0
                                                    : Bytes.copy(static_cast<char*>(Buffer), Count,
                                                                 static_cast<std::size_t>(Offset));
    faults::CountRead(Name, Done);
    return static_cast<std::ptrdiff_t>(Done);
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Write, Name))
        return -1;
    TOpenFile* Open = OpenFileOf(File);
    if (!Open || Open->Reading)
        return errno = EBADF, -1;
    std::string& Bytes = Open->Node->Bytes;
    const auto Position = static_cast<std::size_t>(Open->Position);
    // Growing first lets replace overwrite exactly Count bytes. If the file was cut below
    // Position, the gap fills with zeros: 4 bytes left, Position 10 and Count 3 give 13 bytes, of
    // which 4 to 9 are zero.
    if (Bytes.size() < Position + Count)
        Bytes.resize(Position + Count, '\0');
    Bytes.replace(Position, Count, static_cast<const char*>(Buffer), Count);
    Open->Position += Count;
    faults::CountWritten(Name, Count);
    return static_cast<std::ptrdiff_t>(Count);
}

// Memory never keeps a write waiting.
std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int) {
    // Goes through Write, so the fault is asked and the bytes are counted once.
    return Write(File, Buffer, Count);
}

int Truncate(THandle File, std::uint64_t Length) {
    if (faults::ShouldFail(TOperation::Truncate, faults::NameOf(File)))
        return -1;
    TOpenFile* Open = OpenFileOf(File);
    if (!Open || Open->Reading)
        return errno = EINVAL, -1;
    // Position stays as it was, like ftruncate, so a handle that stood behind the cut still does.
    Open->Node->Bytes.resize(static_cast<std::size_t>(Length), '\0');
    return 0;
}

// One process and no other writer.
int LockForWriting(THandle) {
    return 0;
}

int Position(THandle File, std::uint64_t* Offset) {
    TOpenFile* Open = OpenFileOf(File);
    if (!Open)
        return errno = EBADF, -1;
    *Offset = Open->Position;
    return 0;
}

THandle DuplicateStandardOutput() {
    if (faults::ShouldFail(TOperation::Duplicate, "<stdout>"))
        return NoHandle;
    // The handle shares the Stdout node, so the text can still be read through
    // memfs::StandardOutput after the handle is closed.
    return NewHandle(Disk().Stdout, false, "<stdout>");
}

int Close(THandle File) {
    const std::string Name = faults::NameOf(File);
    faults::Forget(File);
    // As on Linux, the handle is gone even when the close reports a failure.
    const bool Known = Disk().Handles.erase(File) != 0;
    // Asked only after the handle is gone, so an injected failure does not show up as a leak in
    // OpenHandleCount.
    if (faults::ShouldFail(TOperation::Close, Name))
        return -1;
    return Known ? 0 : (errno = EBADF, -1);
}

int ListFolder(const std::string& Folder, std::vector<std::string>* Names) {
    if (faults::ShouldFail(TOperation::ListFolder, Folder))
        return -1;
    // The export asks with the trailing slash of the name it cut.
    std::string_view Path = Folder;
    if (!Path.empty() && Path.back() == '/')
        Path.remove_suffix(1);
    if (!FolderExists(Path))
        return errno = ENOENT, -1;
    Names->clear();
    // The slash keeps neighbours out: "/M/" does not match "/MX/A.TXT". Keys that share the prefix
    // are adjacent, so the loop may end at the first one without it.
    const std::string Prefix = Path.empty() ? "" : std::string(Path) + "/";
    for (auto It = Disk().Nodes.lower_bound(Prefix);
         It != Disk().Nodes.end() && It->first.compare(0, Prefix.size(), Prefix) == 0; ++It) {
        const std::string_view Name = std::string_view(It->first).substr(Prefix.size());
        // Lists direct entries only: under "/M", "/M/A.TXT" gives "A.TXT", while "/M/S/B.TXT"
        // leaves "S/B.TXT" and is passed over. The folder "S" appears through its own node.
        if (!Name.empty() && Name.find('/') == std::string_view::npos)
            Names->emplace_back(Name);
    }
    return 0;
}

// The disk in memory has no links: every file is reached by its own name.
std::string FinalName(THandle) {
    return {};
}

} // namespace fsys
