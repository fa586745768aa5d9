// Everything a test suite of the core uses: records and rate files built
// from the core's layout, files and folders, and on POSIX systems the
// descriptor watch and the child without root.
#pragma once

#include "Files.h"
#include "Records.h"
#if !defined(_WIN32)
#include "Posix.h"
#endif
