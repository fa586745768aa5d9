#include "TextExport.h"

#include "CaseFold.h"
#include "FileExists.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "LineFormat.h"
#include "MemberRecords.h"
#include "RateTable.h"
#include "Separator.h"
#include "TextFileWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

std::string FormatRateAmount(std::uint16_t Betrag) {
    const std::string Digits = std::to_string(Betrag);
    if (Digits.size() == 1)
        return "0,0" + Digits;
    if (Digits.size() == 2)
        return "0," + Digits;
    return Digits.substr(0, Digits.size() - 2) + "," + Digits.substr(Digits.size() - 2);
}

namespace {

// The last three characters, ASCII letters raised; shorter names as a whole.
std::string FormatTag(const std::string& SourceFileName) {
    std::string Tag = SourceFileName.size() < 3 ? SourceFileName
                                                : SourceFileName.substr(SourceFileName.size() - 3);
    for (char& C : Tag)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Tag;
}

// Whether a file of that name exists, as FileExists answers, keeping what
// was seen there so the open can tell whether it is still the same.
bool TargetExists(const std::string& FileName, std::optional<fsys::TFileInfo>& Seen) {
    fsys::TFileInfo Info;
    if (FileName.empty() || fsys::PathStatus(FileName, &Info) != 0)
        return false;
    Seen = Info;
    return Info.Kind != fsys::TFileKind::Directory;
}

// Runs the checks in their order, then takes the separator; answers the
// format when all pass, with the separator's byte in Separator and what the
// target's name led to, if anything, in TargetSeen.
std::optional<MemberFormat> Check(const TExportOptions& Options,
                                  const TShowMessageBox& ShowMessageBox, char& Separator,
                                  std::optional<fsys::TFileInfo>& TargetSeen) {
    if (Options.SourceFileName == Options.TargetFileName) {
        ShowMessageBox("Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!",
                       "Warnung!", TMessageBoxStyle::mbOK);
        return std::nullopt;
    }
    if (!FileExists(Options.SourceFileName)) {
        ShowMessageBox("Die angegebene Quelldatei existiert nicht!", "Fehler!",
                       TMessageBoxStyle::mbWarning);
        return std::nullopt;
    }
    if (!Options.ToStandardOutput && TargetExists(Options.TargetFileName, TargetSeen) &&
        !ShowMessageBox("Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese "
                        "Datei überschrieben werden?",
                        // The misspelt caption is the program's own text, kept on purpose.
                        "Warunung!", TMessageBoxStyle::mbWarningYesNo))
        return std::nullopt;
    const std::string Tag = FormatTag(Options.SourceFileName);
    std::optional<MemberFormat> Format;
    if (Tag == "MGL")
        Format = mfMGL;
    else if (Tag == "MGB")
        Format = mfMGB;
    else {
        ShowMessageBox("Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also keine "
                       "gültige Mitgliederdatei!",
                       "Fehler", TMessageBoxStyle::mbError);
        return std::nullopt;
    }
    // A UTF-8 target holds every character; the formatted lines take the
    // separator from Options then.
    if (Options.Encoding == TTextEncoding::teUtf8) {
        if (!SeparatorFitsUtf8(Options.Separator, ShowMessageBox))
            return std::nullopt;
    } else {
        const auto Byte = SeparatorByte(Options.Separator, ShowMessageBox);
        if (!Byte)
            return std::nullopt;
        Separator = *Byte;
    }
    if (!CheckLineFormat(Options, *Format, ShowMessageBox))
        return std::nullopt;
    return Format;
}

struct TColumns {
    bool RateName;
    bool RateAmount;
    bool Paid;
};

void WriteHeader(TTextFileWriter& Target, char S, const TColumns& Columns) {
    Target.Write("Nachname");
    for (const char* Name : {"Vorname", "Free1", "Free2", "Free3", "Free4", "Free5"}) {
        Target.Write(S);
        Target.Write(Name);
    }
    if (Columns.RateName) {
        Target.Write(S);
        Target.Write("Beitragssatz (Bezeichnung)");
    }
    if (Columns.RateAmount) {
        Target.Write(S);
        Target.Write("Beitragssatz (Betrag)");
    }
    if (Columns.Paid) {
        Target.Write(S);
        Target.Write("Bezahlt");
    }
    Target.EndLine();
}

// An amount as text, ready for a fixed-size copy ("655,35" is the longest).
struct TAmountText {
    std::array<char, 8> Bytes{};
    std::size_t Length = 0;
};
static_assert(sizeof("655,35") - 1 <= TAmountText{}.Bytes.size());

// What a column puts into the line at most. Put copies a text's whole
// storage and the amount its whole array, not just the characters that
// count, so the storage sizes bound the line, not the texts' lengths.
template <typename TText> constexpr std::size_t StorageOf = TText::Capacity;
using TName = TMemberRecordMGL::TName;
using TFree = TMemberRecordMGL::TFree;
constexpr std::size_t MemberTextStorage = 2 * StorageOf<TName> + 5 * StorageOf<TFree>;
constexpr std::size_t LineColumns = TMemberRecordMGL::TextCount + 3; // rate name, amount, paid
constexpr std::size_t PaidMark = 1, Separators = LineColumns - 1, LineEnd = 2;
constexpr std::size_t LongestLine = MemberTextStorage + StorageOf<TRateEntry::TLabel> +
                                    TAmountText{}.Bytes.size() + PaidMark + Separators + LineEnd;

// A text field added to the record has its storage counted here or this
// fires: every byte of a record but the length bytes and Bezahlt is storage.
static_assert(MemberTextStorage == TMemberRecordMGL::RecordSize - TMemberRecordMGL::TextCount -
                                       sizeof(TMemberRecordMGL::Bezahlt),
              "a text column of the record is missing from the longest line");
// A line that fits the writer's slack never makes its buffer grow.
static_assert(LongestLine <= TTextFileWriter::Slack);

// Copies the whole storage, a fixed-size copy the compiler turns into a few
// moves, and moves on only by the text's length: what lies behind it is
// overwritten by the next column or never committed.
template <std::size_t N> char* Put(char* Out, const TShortString<N>& Text) {
    std::memcpy(Out, Text.Storage.data(), N);
    return Out + Text.Text().size();
}

char* PutMember(char* Out, char S, const TMemberRecordMGL& Member) {
    Out = Put(Out, Member.Nachname);
    *Out++ = S;
    Out = Put(Out, Member.Vorname);
    for (const auto* Free :
         {&Member.Free1, &Member.Free2, &Member.Free3, &Member.Free4, &Member.Free5}) {
        *Out++ = S;
        Out = Put(Out, *Free);
    }
    return Out;
}

char* PutPaidAndEnd(char* Out, char S, bool Paid, const TMemberRecordMGL& Member) {
    if (Paid) {
        *Out++ = S;
        *Out++ = Member.Bezahlt != 0 ? 'X' : ' ';
    }
    *Out++ = '\r';
    *Out++ = '\n';
    return Out;
}

// Statistics is null where nobody asks for the count (the window): the lines
// are not looked at again then.
void WriteMGL(TMemberFileReader& Source, TTextFileWriter& Target, char S, const TColumns& Columns,
              TExportReport* Statistics) {
    const std::size_t Separators = 6 + Columns.Paid;
    TMemberRecordMGL Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* const Line = Target.Reserve(LongestLine + PlainLineOverrun);
        char* const End = PutPaidAndEnd(PutMember(Line, S, Member), S, Columns.Paid, Member);
        Target.Commit(End);
        if (Statistics)
            Statistics->MembersMisread += PlainLineMisread(Line, End, S, Separators);
    }
}

void WriteMGB(TMemberFileReader& Source, TTextFileWriter& Target, char S, const TColumns& Columns,
              const TRateTable& Rates, TExportReport* Statistics) {
    const std::size_t Separators = 6 + Columns.RateName + Columns.RateAmount + Columns.Paid;
    // The amounts are formatted once per export, not once per member; index
    // RateCount stands for every Beitragssatz beyond the table.
    std::array<TAmountText, RateCount + 1> Amounts;
    for (std::size_t I = 0; Columns.RateAmount && I <= RateCount; ++I) {
        const std::string Text =
            FormatRateAmount(RateFor(Rates, static_cast<std::uint8_t>(I)).Betrag);
        Amounts[I].Length = Text.copy(Amounts[I].Bytes.data(), Amounts[I].Bytes.size());
    }
    TMemberRecordMGB Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* const Line = Target.Reserve(LongestLine + PlainLineOverrun);
        char* Out = PutMember(Line, S, Member);
        if (Columns.RateName) {
            *Out++ = S;
            Out = Put(Out, RateFor(Rates, Member.Beitragssatz).Bezeichnung);
        }
        if (Columns.RateAmount) {
            const TAmountText& Amount =
                Amounts[std::min<std::size_t>(Member.Beitragssatz, RateCount)];
            *Out++ = S;
            std::memcpy(Out, Amount.Bytes.data(), Amount.Bytes.size());
            Out += Amount.Length;
        }
        Out = PutPaidAndEnd(Out, S, Columns.Paid, Member);
        Target.Commit(Out);
        if (Statistics)
            Statistics->MembersMisread += PlainLineMisread(Line, Out, S, Separators);
    }
}

// ---------------------------------------------------------------------------
// What an export must never write, and how it tells.

const char* const SourceRefusal = "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei";
const char* const RateRefusal =
    "Freigabeverletzung: Die Ziel-Datei ist die Beitragssatz-Datei der Quelldatei";
const char* const SameBytesRefusal = "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie "
                                     "die Quelldatei und ist womöglich dieselbe Datei";

bool SameFolder(const std::string& A, const std::string& B) {
    if (A == B)
        return true;
    fsys::TFileInfo InfoA, InfoB;
    return fsys::PathStatus(A.empty() ? "." : A, &InfoA) == 0 &&
           fsys::PathStatus(B.empty() ? "." : B, &InfoB) == 0 && InfoA.Identity == InfoB.Identity;
}

// True when the rate-file lookup for this member file would find a file of
// the target's name: the same folder, the same name in any letter case. A
// target of that name that does not exist yet would, once created, shadow
// the real rate file.
bool NamesRateFile(const std::string& Target, const std::string& RateFile) {
    const auto [TargetFolder, TargetLeaf] = fsys::SplitFolder(Target);
    const auto [RateFolder, RateLeaf] = fsys::SplitFolder(RateFile);
    return SameIgnoringCase(TargetLeaf, RateLeaf) && SameFolder(TargetFolder, RateFolder);
}

// A file the export reads and must not write, found by name before the export.
struct TKeptFile {
    std::string Name;
    fsys::TFileInfo Info;
};

// Whole reads at an offset; false when the file ends before. A failed read
// is raised: a target whose bytes cannot be compared is not emptied.
bool ReadFully(fsys::THandle File, std::vector<char>& Bytes, std::uint64_t Offset) {
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        const std::ptrdiff_t Count =
            fsys::ReadAt(File, Bytes.data() + Got, Bytes.size() - Got, Offset + Got);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0)
            RaiseLastError();
        if (Count == 0)
            return false;
        Got += static_cast<std::size_t>(Count);
    }
    return true;
}

// Same first and last block: a second mount shows the same bytes under
// another identity, and a member file's copy is worth as much as the file.
// NamingB runs the reads of B, so that their failures name B's file.
template <typename TNaming>
bool SameBytes(fsys::THandle A, fsys::THandle B, std::uint64_t Size, const TNaming& NamingB) {
    constexpr std::uint64_t Block = 64 * 1024;
    const std::size_t Length = static_cast<std::size_t>(std::min(Size, Block));
    std::vector<char> BytesA(Length), BytesB(Length);
    for (const std::uint64_t Offset : {std::uint64_t(0), Size - Length})
        if (!ReadFully(A, BytesA, Offset) ||
            !NamingB([&] { return ReadFully(B, BytesB, Offset); }) || BytesA != BytesB)
            return false;
    return true;
}

// Opens a file by name for reading, to compare it. Nothing when the name
// leads to another file by now (it was swapped, and what is open is what
// counts); a failure to open is raised, as for any other file operation.
TFileHandle OpenToCompare(const std::string& Name, const TFileIdentity& Identity,
                          fsys::TOpenMode Mode) {
    TFileHandle File(fsys::Open(Name, Mode));
    if (!File.IsOpen())
        RaiseLastError();
    fsys::TFileInfo Info;
    if (fsys::FileStatus(File.Handle(), &Info) != 0)
        RaiseLastError();
    if (!(Info.Identity == Identity))
        File.Close();
    return File;
}

// The guard for the target just opened: refuses the member file and its rate
// file, by identity and by content.
TTextFileWriter::TGuard KeepFrom(const std::string& TargetName,
                                 const std::vector<TKeptFile>& Kept) {
    return [&TargetName, &Kept](fsys::THandle File, const fsys::TFileInfo& Info) {
        for (const TKeptFile& K : Kept)
            if (fsys::SameFile(Info.Identity, K.Info.Identity))
                throw EInOutError(EBUSY, &K == &Kept.front() ? SourceRefusal : RateRefusal);
        // Only a file of the same size can hold the same bytes; the others
        // are not read at all, nor is an empty one, which holds nothing to lose.
        if (Info.Kind != fsys::TFileKind::Regular || Info.Size == 0 ||
            std::none_of(Kept.begin(), Kept.end(),
                         [&Info](const TKeptFile& K) { return K.Info.Size == Info.Size; }))
            return;
        // The target was opened for writing only: its bytes are read through
        // a second handle on the same file, or, for standard output, through
        // its own handle where the shell opened it for reading too (a
        // standard output opened for writing only cannot be compared).
        TFileHandle Reader;
        if (!TargetName.empty()) {
            Reader = OpenToCompare(TargetName, Info.Identity, fsys::TOpenMode::omReadAlongside);
            if (!Reader.IsOpen())
                return;
        }
        const fsys::THandle Target = Reader.IsOpen() ? Reader.Handle() : File;
        for (const TKeptFile& K : Kept) {
            if (K.Info.Size != Info.Size)
                continue;
            // What fails on the kept file concerns that file, not the target.
            const TFileRole Role = &K == &Kept.front() ? TFileRole::frMember : TFileRole::frRate;
            const auto NamingKept = [&](auto Do) {
                try {
                    return Do();
                } catch (EInOutError& Error) {
                    Error.NameFile(Role, K.Name);
                    throw;
                }
            };
            TFileHandle Original = NamingKept(
                [&] { return OpenToCompare(K.Name, K.Info.Identity, fsys::TOpenMode::omRead); });
            bool Same = false;
            try {
                Same = Original.IsOpen() &&
                       SameBytes(Target, Original.Handle(), Info.Size, NamingKept);
            } catch (const EInOutError& Error) {
                if (Reader.IsOpen() || Error.ErrorCode() != EBADF)
                    throw;
            }
            if (Same)
                throw EInOutError(EBUSY, &K == &Kept.front() ? SameBytesRefusal : RateRefusal);
            NamingKept([&] { Original.Close(); });
        }
        Reader.Close();
    };
}

} // namespace

TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox, TExportReport* Report) {
    char S = 0;
    std::optional<fsys::TFileInfo> TargetSeen;
    const auto Format = Check(Options, ShowMessageBox, S, TargetSeen);
    if (!Format)
        return TExportOutcome::eoStoppedAtCheck;
    const std::string TargetName = Options.ToStandardOutput ? "" : Options.TargetFileName;
    const auto Refuse = [&](int Code, const std::string& Text) {
        EInOutError Error(Code, Text);
        Error.NameFile(TFileRole::frTarget, TargetName);
        throw Error;
    };
    if (Options.CancelRequested && Options.CancelRequested())
        throw EInOutError(ioCancelled, CancelledText);
    // An empty target name would otherwise only fail after the source (and
    // the rate file) had been opened.
    if (!Options.ToStandardOutput && Options.TargetFileName.empty())
        Refuse(EINVAL, InOutErrorText(EINVAL));

    const TColumns Columns{*Format == mfMGB && Options.WithRateName,
                           *Format == mfMGB && Options.WithRateAmount, Options.WithPaid};

    // The rate file beside the member file is Tolmarix's whether the export
    // reads it (.MGB) or not (an .MGL beside an .MGB of the same name); one
    // named on the command line is kept as well.
    const std::string BaseName = RateBaseName(Options.SourceFileName);
    const std::string RateFile = RateFileName(BaseName);
    if (!Options.ToStandardOutput &&
        (NamesRateFile(Options.TargetFileName, BaseName + ".BTR") ||
         (!Options.RateFileName.empty() &&
          NamesRateFile(Options.TargetFileName, Options.RateFileName))))
        Refuse(EBUSY, RateRefusal);
    const std::string RatesRead = Options.RateFileName.empty() ? RateFile : Options.RateFileName;
    if (Report && (Columns.RateName || Columns.RateAmount) && !FileExists(RatesRead)) {
        Report->RateFileMissing = true;
        Report->RateFileName = RatesRead;
    }

    if (*Format == mfMGB && !Options.RateFileName.empty())
        LoadRateFile(Options.RateFileName, ShowMessageBox);
    else if (*Format == mfMGB)
        LoadRateTable(BaseName, ShowMessageBox);
    TMemberFileReader Source;
    // Declared after the source, so on a failure the target is flushed and
    // closed first, then the source.
    TTextFileWriter Target;
    try {
        Source.Open(Options.SourceFileName, *Format);
    } catch (EInOutError& Error) {
        Error.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw;
    }

    // The member file first, as its open handle shows it (a query by name
    // that failed would leave its size unknown and its bytes uncompared),
    // then its rate file, when there is one.
    std::vector<TKeptFile> Kept = {
        {Options.SourceFileName, {fsys::TFileKind::Regular, Source.Size(), Source.Identity()}}};
    for (const std::string& Rates : {RateFile, Options.RateFileName}) {
        fsys::TFileInfo RateInfo;
        if (!Rates.empty() && fsys::PathStatus(Rates, &RateInfo) == 0 &&
            RateInfo.Kind == fsys::TFileKind::Regular)
            Kept.push_back({Rates, RateInfo});
    }

    try {
        const TTextFileWriter::TGuard Guard = KeepFrom(TargetName, Kept);
        if (Options.ToStandardOutput)
            Target.CreateOnStandardOutput(Guard);
        else
            Target.Create(Options.TargetFileName, TargetSeen, Guard);
    } catch (EInOutError& Error) {
        Error.NameFile(TFileRole::frTarget, TargetName);
        throw;
    }
    Target.SetCancelled(Options.CancelRequested);

    try {
        if (Report)
            Report->MembersMisread = 0;
        TExportReport Ignored;
        if (Options.Csv || Options.Encoding != TTextEncoding::teWindows1252)
            WriteFormattedLines(Source, Target, Options, *Format,
                                {Columns.RateName, Columns.RateAmount, Columns.Paid}, RateTable,
                                Report ? *Report : Ignored);
        else {
            if (Options.WithFieldNames)
                WriteHeader(Target, S, Columns);
            if (*Format == mfMGL)
                WriteMGL(Source, Target, S, Columns, Report);
            else
                WriteMGB(Source, Target, S, Columns, RateTable, Report);
        }
    } catch (EInOutError& Error) {
        // The writer names the target; what else fails here is the reading.
        if (Error.ErrorCode() != ioCancelled)
            Error.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw;
    }

    try {
        Source.Close();
    } catch (EInOutError& Error) {
        Error.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw;
    }
    Target.Close();
    return TExportOutcome::eoCompleted;
}
