// The test by name that the checks and the rate-file lookup make before
// anything is opened.
#pragma once

#include <string>

// True when a file of that name exists; a folder does not count as a file.
bool FileExists(const std::string& FileName);
