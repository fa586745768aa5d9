/*
 * Looks names up without opening them: one test takes every failed lookup for absence, the other
 * refuses device names first and raises failures that don't mean absence.
 */
#include "FileExists.h"

#include "FileSystem.h"

#include <cerrno>

bool FileExists(const std::string& FileName) {
    fsys::TFileInfo Info;
    return !FileName.empty() && fsys::PathStatus(FileName, &Info) == 0 &&
           Info.Kind != fsys::TFileKind::Directory;
}

void RefuseWindowsDevice(const std::string& FileName, TFileRole Role, bool WithStreams) {
    if (!fsys::WindowsNames)
        return;
    std::string Text;
    // A device name takes precedence; a stream's owner counts only when WithStreams is set.
    if (const std::string Device = fsys::WindowsDeviceName(FileName); !Device.empty())
        Text = "Der Name bezeichnet unter Windows das Gerät " + Device +
               ", keine Datei; es wurde nichts geöffnet";
    else if (const std::string Owner = fsys::WindowsStreamOwner(FileName);
             WithStreams && !Owner.empty())
        Text = "Der Name bezeichnet einen Datenstrom in der Datei \"" + Owner +
               "\", keine Datei für sich; es wurde nichts angelegt";
    if (Text.empty())
        return;
    EInOutError Error(EINVAL, Text);
    Error.NameFile(Role, FileName);
    throw Error;
}

bool NamedFileExists(const std::string& FileName, TFileRole Role) {
    fsys::TFileInfo Info;
    if (FileName.empty())
        return false;
    // Must precede PathStatus, which would already look at the device. WithStreams stays false
    // here, so a stream's name passes on to the lookup.
    RefuseWindowsDevice(FileName, Role);
    if (fsys::PathStatus(FileName, &Info) == 0)
        return Info.Kind != fsys::TFileKind::Directory;
    // Nothing there, a file where a folder should be, or a name no file can
    // have.
    if (errno == ENOENT || errno == ENOTDIR || errno == EINVAL)
        return false;
    // Still PathStatus's errno, so no call that could change it belongs in between; EACCES, for
    // instance, ends here.
    EInOutError Error(errno);
    Error.NameFile(Role, FileName);
    throw Error;
}
