// File services held in memory, linked in place of the real ones: an export
// runs without touching the disk, so a fuzz target can run many thousands of
// them a second. The armed fault (FaultInjection.h) applies as on real files.
//
// Paths are plain strings: "/M/M.MGB" lies in the folder "/M". A folder
// exists once it is made or a file is put into it. Handles opened for
// reading also open a folder, as POSIX does; its status then tells.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace memfs {

// Forgets every file, folder and handle.
void Reset();
void PutFile(const std::string& Path, std::string_view Bytes);
void MakeFolder(const std::string& Path);
// The bytes of a file, or nothing when no file has that name.
std::optional<std::string> FileBytes(const std::string& Path);
// What the process's standard output received through the services.
const std::string& StandardOutput();
// Handles opened and not closed.
std::size_t OpenHandleCount();

} // namespace memfs
