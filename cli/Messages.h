// Standard error, where every message of the tool goes: each line led by the
// tool's name, so that a script can tell the tool's lines from those of
// others; control characters (of file names) escaped, so that a message stays
// one line; and nothing at all when standard error leads into the target.
#pragma once

#include "ExportOptions.h"

#include <string>
#include <string_view>
#include <vector>

// Control characters as the GNU tools show them in a name: \n, \t and their
// kin, any other as three octal digits (\033, \177), also the C1 controls of
// UTF-8 (\302\233); every other byte as it is.
std::string EscapedControls(std::string_view Text);

// Whether standard error and the export's target are one regular file
// (2>o.txt with the target o.txt, or >o.txt 2>&1 with the target -). A pipe
// or a terminal shared by both is what its user asked for.
bool StandardErrorIsTheTarget(const TExportOptions& Options);

// Whether standard error writes into a file the export must never change:
// one under Tolmarix's names (2>>M.MGB), or under any other name (a link, a
// member file named Liste_mgb) one of Names or the rate file beside one of
// them. Every message would end up inside it. Names are the command line's
// words: before they are read, any of them may name the member file.
bool StandardErrorIsMemberData(const std::vector<std::string>& Names);

class TMessages {
public:
    static constexpr std::string_view Prefix = "mitgliederexport-cli: ";

    // One line: the prefix, Text, a line end.
    void Line(std::string_view Text) const;
    // A question: the prefix and Text, the answer typed behind it.
    void Ask(std::string_view Text) const;
    // Ends the line of a question that got no answer.
    void EndLine() const;
    // A line "Hinweis: Text", unless the notes are quietened (-q).
    void Note(std::string_view Text) const;

    // From here on no notes: what did not go as asked is still said.
    void Quieten() { FQuiet = true; }

    // From here on nothing reaches standard error.
    void Mute() { FMuted = true; }
    bool Muted() const { return FMuted; }

private:
    bool FMuted = false;
    bool FQuiet = false;
};
