// What a file-service implementation that can fail on demand asks the armed
// fault (FaultInjection.h): whether this call is the one to fail, and under
// which name each handle was opened. Shared by the failing real files
// (FaultyFileSystemPosix.cpp) and the files held in memory
// (MemoryFileSystem.cpp).
#pragma once

#include "FaultInjection.h"
#include "FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace faults {

// Counts the call and answers whether it is the one to fail; errno is set then.
bool ShouldFail(TOperation Operation, std::string_view Name);

// The name a handle was opened under; calls on a handle are matched by it.
fsys::THandle Remember(fsys::THandle Handle, std::string Name);
std::string NameOf(fsys::THandle Handle);
void Forget(fsys::THandle Handle);

// Bytes moved on a watched file, for the armed fault's counters.
void CountRead(std::string_view Name, std::uint64_t Bytes);
void CountWritten(std::string_view Name, std::uint64_t Bytes);

} // namespace faults
