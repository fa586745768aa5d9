// Where a window's target goes when it is typed without a folder. A window
// opened from a menu or a file manager has a working folder nobody chose (the
// home folder, the program's own), so a bare "Mitglieder.xlsx" would land
// where no treasurer looks: it goes into the member file's folder instead.
// The command line keeps the shell's working folder, which its user chose.
#pragma once

#include <string>

// Target as typed when it names a folder (also "." or a drive of its own, as
// "C:x.txt" on Windows), or when MemberFile has none; else Target in
// MemberFile's folder. Both UTF-8.
std::string TargetBesideMemberFile(const std::string& MemberFile, const std::string& Target);
