// What the command line needs of the system it runs on, beyond the export:
// its arguments as UTF-8, messages the terminal or console shows readably,
// and whether someone sits at the keyboard to answer a question.
// PlatformPosix.cpp and PlatformWin32.cpp bring it.
#pragma once

#include "FileSystem.h"

#include <memory>
#include <string>
#include <vector>

// Lives for the run of main(): readies standard output and standard error
// and puts them back as they were at its end.
class TCommandLinePlatform {
public:
    TCommandLinePlatform(int argc, char* argv[]);
    TCommandLinePlatform(const TCommandLinePlatform&) = delete;
    TCommandLinePlatform& operator=(const TCommandLinePlatform&) = delete;
    ~TCommandLinePlatform();

    // The arguments as UTF-8, whatever the system's code page, argv[0]
    // first; with a null pointer behind the last, as getopt wants them.
    int Argc() const { return static_cast<int>(FArguments.size()); }
    char** Argv() { return FPointers.data(); }

private:
    struct TConsole;
    void Point();

    std::vector<std::string> FArguments;
    std::vector<char*> FPointers;
    std::unique_ptr<TConsole> FConsole;
};

// True when standard input is a terminal (a console on Windows) someone can type into.
bool StandardInputIsInteractive();

// Standard error as the export's file services name a file.
fsys::THandle StandardErrorHandle();
