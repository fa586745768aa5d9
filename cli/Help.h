// The texts that tell how to call the tool: the one-line hint after a usage
// error, and --help, which speaks of the system it runs on (signals, shell
// quoting). Both systems' help is built everywhere, so a test on one can
// check the other's.
#pragma once

#include <string>

// Said after the line that names what is wrong with a command line.
constexpr const char* UsageHint =
    "Aufruf: mitgliederexport-cli [SCHALTER] QUELLE [ZIEL]; --help zeigt alle Schalter";

enum class THelpSystem { hsPosix, hsWindows };

#if defined(_WIN32)
constexpr THelpSystem ThisSystem = THelpSystem::hsWindows;
#else
constexpr THelpSystem ThisSystem = THelpSystem::hsPosix;
#endif

// Everything --help prints, the synopsis first.
std::string HelpText(THelpSystem System);
