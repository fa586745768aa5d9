#include "Platform.h"

#include <unistd.h>

// Terminals speak UTF-8 and arguments arrive as they were typed: nothing to
// convert, nothing to put back.
struct TCommandLinePlatform::TConsole {};

TCommandLinePlatform::TCommandLinePlatform(int argc, char* argv[]) : FArguments(argv, argv + argc) {
    Point();
}

TCommandLinePlatform::~TCommandLinePlatform() = default;

bool StandardInputIsInteractive() {
    return isatty(STDIN_FILENO) != 0;
}

fsys::THandle StandardErrorHandle() {
    return STDERR_FILENO;
}
