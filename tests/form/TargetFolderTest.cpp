// A target typed without a folder goes beside the member file; one that
// names a folder, or a member file without one, leaves it as typed.
#include "TargetFolder.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char* MemberFile;
    const char* Target;
    const char* Exported;
};

TEST(TargetFolder, BareNamesGoBesideTheMemberFile) {
    const TCase Cases[] = {
#if defined(_WIN32)
        {"C:\\Verein\\MITGLIED.MGB", "Mitglieder.xlsx", "C:\\Verein\\Mitglieder.xlsx"},
        {"Z:\\tmp\\Kasse 2027\\MITGLIED.MGL", "Liste für Anna.txt",
         "Z:\\tmp\\Kasse 2027\\Liste für Anna.txt"},
        {"\\\\server\\verein\\MITGLIED.MGB", "M.txt", "\\\\server\\verein\\M.txt"},
        {"C:/Verein/MITGLIED.MGB", "M.txt", "C:/Verein\\M.txt"},
        {"C:\\Verein\\MITGLIED.MGB", "D:\\Listen\\M.txt", "D:\\Listen\\M.txt"},
        {"C:\\Verein\\MITGLIED.MGB", "Listen\\M.txt", "Listen\\M.txt"},
        {"C:\\Verein\\MITGLIED.MGB", "Listen/M.txt", "Listen/M.txt"},
        {"C:\\Verein\\MITGLIED.MGB", ".\\M.txt", ".\\M.txt"},
        {"C:\\Verein\\MITGLIED.MGB", "\\M.txt", "\\M.txt"},
        // A drive of its own: that drive's working folder, as Windows has it.
        {"C:\\Verein\\MITGLIED.MGB", "D:M.txt", "D:M.txt"},
#else
        {"/home/kasse/Verein/MITGLIED.MGB", "Mitglieder.xlsx",
         "/home/kasse/Verein/Mitglieder.xlsx"},
        {"/tmp/Kasse 2027/MITGLIED.MGL", "Liste für Anna.txt",
         "/tmp/Kasse 2027/Liste für Anna.txt"},
        // Bytes that are not UTF-8 stay as they are.
        {"/tmp/M\xFCller/MITGLIED.MGL", "M\xFCller.txt", "/tmp/M\xFCller/M\xFCller.txt"},
        {"/home/kasse/MITGLIED.MGB", "/tmp/M.txt", "/tmp/M.txt"},
        {"/home/kasse/MITGLIED.MGB", "Listen/M.txt", "Listen/M.txt"},
        {"/home/kasse/MITGLIED.MGB", "./M.txt", "./M.txt"},
        {"/home/kasse/MITGLIED.MGB", "../M.txt", "../M.txt"},
        // Outside Windows a backslash is part of a name.
        {"/home/kasse/MITGLIED.MGB", "a\\M.txt", "/home/kasse/a\\M.txt"},
        {"/MITGLIED.MGB", "M.txt", "/M.txt"},
        // A member file typed relative to the working folder: the target beside it.
        {"Verein/MITGLIED.MGB", "M.txt", "Verein/M.txt"},
#endif
        // A member file without a folder, as the page names its files.
        {"MITGLIED.MGB", "M.txt", "M.txt"},
        {"", "M.txt", "M.txt"},
        // Nothing typed stays nothing, so the export's own check answers.
        {"/home/kasse/MITGLIED.MGB", "", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.MemberFile) + " + " + C.Target);
        EXPECT_EQ(TargetBesideMemberFile(C.MemberFile, C.Target), C.Exported);
    }
}

} // namespace
