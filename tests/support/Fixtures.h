// Everything a test suite of the core uses: records and rate files built
// from the core's layout, files and folders, the count of open descriptors
// (handles on Windows), and on POSIX systems the child without root.
#pragma once

#include "Files.h"
#include "Records.h"
#if !defined(_WIN32)
#include "Posix.h"
#else
#include <cstddef>

namespace mgxtest {
// How many handles the process holds right now, so a test sees that every
// file the export opened was closed again.
std::size_t OpenDescriptorCount();
} // namespace mgxtest
#endif
