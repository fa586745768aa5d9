#include "FileExists.h"

#include "FileSystem.h"

bool FileExists(const std::string& FileName) {
    fsys::TFileInfo Info;
    return !FileName.empty() && fsys::PathStatus(FileName, &Info) == 0 &&
           Info.Kind != fsys::TFileKind::Directory;
}
