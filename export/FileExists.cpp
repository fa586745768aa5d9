#include "FileExists.h"

#include "FileSystem.h"

#include <sys/stat.h>

bool FileExists(const std::string& FileName) {
    struct stat Status {};
    return !FileName.empty() && fsys::PathStatus(FileName.c_str(), &Status) == 0 &&
           !S_ISDIR(Status.st_mode);
}
