// Letter case as the Windows file system ignores it: file names that differ
// only in case name one file there, and member files come from there.
#pragma once

#include <string>
#include <string_view>

// The name with every upper-case letter lowered: ASCII, the Latin-1
// Supplement, Latin Extended-A, and the basic Greek and Cyrillic alphabets.
// Bytes that are not valid UTF-8 are kept as they are (ASCII letters among
// them lowered), so a name in a single-byte code page still compares.
std::string FoldCase(std::string_view Name);

// True when the two names differ at most in letter case.
bool SameIgnoringCase(std::string_view A, std::string_view B);
