// What a front end asks of an export and what it learns from one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The character set of the written texts. The window writes Windows-1252,
// the code page of the member file; the command line may ask for UTF-8.
enum class TTextEncoding { teWindows1252, teUtf8 };

struct TExportOptions {
    std::string SourceFileName;
    std::string TargetFileName;
    // The separator as the user typed it (UTF-8), one character. It is
    // written in the target's encoding: one byte in Windows-1252, up to four
    // in UTF-8.
    std::string Separator = ";";
    bool WithFieldNames = false;
    bool WithRateName = false;   // .MGB sources only
    bool WithRateAmount = false; // .MGB sources only
    bool WithPaid = false;
    // Only the members who have not paid (Bezahlt 0) get a line or a row;
    // the report counts the members written.
    bool UnpaidOnly = false;
    // The command-line tool's "-": write to standard output. TargetFileName
    // then only takes part in the first check, and nothing is overwritten by name.
    bool ToStandardOutput = false;

    // The command line's choices for tools that read CSV. Left as they are,
    // the export writes the window's bytes.
    bool Csv = false; // fields quoted where needed, as RFC 4180 has it
    TTextEncoding Encoding = TTextEncoding::teWindows1252;
    bool ByteOrderMark = false; // UTF-8 only: lets Excel recognise the encoding
    // A workbook (.xlsx) instead of text, whatever the target's name; a
    // target named *.xlsx is one anyway. Csv, Encoding and ByteOrderMark do
    // not apply to it.
    bool Workbook = false;
    // The rate file of an .MGB export; empty takes the one beside the member file.
    std::string RateFileName;

    // Asked at every record boundary; when it answers true, the export stops
    // there: the whole lines written so far stay, both files are closed, and
    // EInOutError with code ioCancelled ("Der Export wurde abgebrochen") is
    // raised. The command-line tool sets a flag from its signal handlers.
    std::function<bool()> CancelRequested;
};

// What a front end may want to say about an export beyond its outcome.
struct TExportReport {
    // Members whose line reached the target, so far: after a failure, the
    // whole lines the target keeps.
    std::uint64_t MembersExported = 0;
    // Members whose line holds the separator, CR or LF inside a field, so that
    // a reader splits it into other columns or lines. Quoted fields (Csv)
    // never count.
    std::uint64_t MembersMisread = 0;
    // What the misread members' fields hold: the separator (another one
    // mends their lines), CR or LF (no separator mends those).
    bool SeparatorInField = false;
    bool LineBreakInField = false;
    // Where a field holds the separator: the first of ; | tab # ~, other
    // than the separator itself, that no field holds, if there is one.
    std::optional<char> SuggestedSeparator;
    // An .MGB export with a rate column found no rate file: every rate
    // column holds the fallback. The name is the one it looked for.
    bool RateFileMissing = false;
    std::string RateFileName;
    // Why the rate file's folder could not be listed (an errno), when it was
    // missing under its exact name: one in other letter case may be there
    // all the same. 0 when it could be listed.
    int RateFolderError = 0;
};

enum class TExportOutcome {
    eoCompleted,
    eoStoppedAtCheck, // a message was shown; nothing was opened or written
};
