// The application's error report: the full stop and the program's title.
#include "ErrorReport.h"

#include <gtest/gtest.h>

namespace {

TEST(WithFullStop, AddsAStopOnlyAfterCharactersSortingAfterIt) {
    struct TCase {
        const char* In;
        const char* Out;
    };
    const TCase Cases[] = {
        {"", ""},
        {"Datei nicht gefunden", "Datei nicht gefunden."},
        {"Lesefehler!", "Lesefehler!"},
        {"(Code 5)", "(Code 5)"},
        {"Ende.", "Ende."},
        {"Strich-", "Strich-"},  // '-' sorts before '.'
        {"Ordner/", "Ordner/."}, // '/' sorts after '.'
        {"Fehler 100", "Fehler 100."},
        {"Leer ", "Leer "},
        {"Größe", "Größe."}, // a byte above 0x7F sorts after '.'
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(WithFullStop(C.In), C.Out) << '"' << C.In << '"';
}

TEST(ProgramTitle, FileNameWithoutFolderAndExtensionLaterLettersLowered) {
    struct TCase {
        const char* Path;
        const char* Title;
    };
    const TCase Cases[] = {
        {"mitgliederexport", "mitgliederexport"},
        {"/usr/local/bin/Mitgliederexport", "Mitgliederexport"},
        {"./build/MITGLIEDEREXPORT.exe", "Mitgliederexport"},
        {"build/mitgliederexport-cli", "mitgliederexport-cli"},
        {"/opt/v1.2/PROG", "Prog"}, // a dot in the folder does not count
        {"a.b.c", "a"},
        {"C:\\Programme\\Verein\\MITGLIEDEREXPORT.EXE", "Mitgliederexport"},
        // Every letter after the first, not only ASCII ones.
        {"/opt/MITGLIEDERÜBERSICHT", "Mitgliederübersicht"},
        {"ÄRGER.EXE", "Ärger"},
        {"", ""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ProgramTitle(C.Path), C.Title) << C.Path;
}

} // namespace
