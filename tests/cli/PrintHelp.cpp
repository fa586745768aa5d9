// mgx-cli-help posix|windows: prints what --help prints on that system, so
// that the Windows program's help can be compared with it byte for byte
// under Wine (tests/windows/compare-cli), where the Linux program's differs.
#include "Help.h"

#include <cstdio>
#include <string_view>

int main(int argc, char* argv[]) {
    if (argc != 2 ||
        (std::string_view(argv[1]) != "posix" && std::string_view(argv[1]) != "windows")) {
        std::fprintf(stderr, "Aufruf: mgx-cli-help posix|windows\n");
        return 64;
    }
    const std::string Text = HelpText(
        std::string_view(argv[1]) == "windows" ? THelpSystem::hsWindows : THelpSystem::hsPosix);
    return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
}
