#include "FileExists.h"

#include "FileSystem.h"

#include <cerrno>

bool FileExists(const std::string& FileName) {
    fsys::TFileInfo Info;
    return !FileName.empty() && fsys::PathStatus(FileName, &Info) == 0 &&
           Info.Kind != fsys::TFileKind::Directory;
}

bool NamedFileExists(const std::string& FileName, TFileRole Role) {
    fsys::TFileInfo Info;
    if (FileName.empty())
        return false;
    if (fsys::PathStatus(FileName, &Info) == 0)
        return Info.Kind != fsys::TFileKind::Directory;
    // Nothing there, a file where a folder should be, or a name no file can
    // have.
    if (errno == ENOENT || errno == ENOTDIR || errno == EINVAL)
        return false;
    EInOutError Error(errno);
    Error.NameFile(Role, FileName);
    throw Error;
}
