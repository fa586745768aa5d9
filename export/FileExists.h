// The test by name that the checks and the rate-file lookup make before
// anything is opened.
#pragma once

#include "InOutError.h"

#include <string>

// True when a file of that name exists; a folder does not count as a file.
bool FileExists(const std::string& FileName);

// The same for a file the user named, whose absence a check reports: a name
// the system cannot look up for another reason than that nothing is there
// (no right to search a folder on the way, links in a circle, a failing
// disk) raises EInOutError with that reason, naming the file in its Role,
// since "does not exist" would be false.
bool NamedFileExists(const std::string& FileName, TFileRole Role);

// Raises EInOutError, naming the file in its Role, when Windows would open a
// device under the name (NUL, COM1, ...) instead of a file, or, for a target
// (WithStreams), a stream of another file; before anything is opened, since
// even a look at a serial port's name may hang. Does nothing elsewhere.
void RefuseWindowsDevice(const std::string& FileName, TFileRole Role, bool WithStreams = false);
