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
#include "Workbook.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

std::string ProposedTargetName(const std::string& MemberFileName) {
    return MemberFileName + ".TXT";
}

std::optional<MemberFormat> MemberFormatOfName(std::string_view Name) {
    // The last three characters in any letter case; shorter names as a whole.
    const std::string_view Tag = Name.size() < 3 ? Name : Name.substr(Name.size() - 3);
    if (SameIgnoringCase(Tag, "MGL"))
        return mfMGL;
    if (SameIgnoringCase(Tag, "MGB"))
        return mfMGB;
    return std::nullopt;
}

bool NamedLikeTolmarixFile(const std::string& Name) {
    const std::string_view Saved = fsys::SavedName(Name);
    // The rate file is always looked for under a name ending in .BTR.
    return MemberFormatOfName(Saved) ||
           (Saved.size() >= 4 && SameIgnoringCase(Saved.substr(Saved.size() - 4), ".BTR"));
}

bool WritesWorkbook(const TExportOptions& Options) {
    return Options.Workbook || NamesWorkbook(Options.TargetFileName);
}

void RefuseTolmarixFileBehind(fsys::THandle File) {
    const std::string Final = fsys::FinalName(File);
    if (NamedLikeTolmarixFile(Final))
        throw EInOutError(EINVAL, "Die Ziel-Datei führt zur Datei \"" + Final +
                                      "\", deren Name auf MGL, MGB oder .BTR endet: eine "
                                      "Textdatei dort würde als Mitglieder- oder "
                                      "Beitragssatz-Datei gelesen; es wurde nichts geschrieben");
}

namespace {

// Whether a file of that name exists, as FileExists answers, keeping what
// was seen there so the open can tell whether it is still the same.
bool TargetExists(const std::string& FileName, std::optional<fsys::TFileInfo>& Seen) {
    fsys::TFileInfo Info;
    RefuseWindowsDevice(FileName, TFileRole::frTarget, true);
    if (FileName.empty() || fsys::PathStatus(FileName, &Info) != 0)
        return false;
    Seen = Info;
    return Info.Kind != fsys::TFileKind::Directory;
}

// A sheet has room for so many rows: more members are refused before
// anything is opened, as the file's size tells.
bool CheckSheetRows(const TExportOptions& Options, MemberFormat Format,
                    const TShowMessageBox& ShowMessageBox) {
    fsys::TFileInfo Info;
    if (fsys::PathStatus(Options.SourceFileName, &Info) != 0)
        return true; // the open tells why
    const std::uint64_t Members = Info.Size / RecordSizeOf(Format);
    if (Members <= SheetMemberLimit(Options.WithFieldNames))
        return true;
    ShowMessageBox(SheetTooSmallText(Members, Options.WithFieldNames), "Fehler",
                   TMessageBoxStyle::mbError);
    return false;
}

bool SourceExists(const TExportOptions& Options, const TShowMessageBox& ShowMessageBox) {
    if (NamedFileExists(Options.SourceFileName, TFileRole::frMember))
        return true;
    ShowMessageBox("Die angegebene Quelldatei existiert nicht!", "Fehler!",
                   TMessageBoxStyle::mbWarning);
    return false;
}

std::optional<MemberFormat> SourceFormat(const TExportOptions& Options,
                                         const TShowMessageBox& ShowMessageBox) {
    if (const std::optional<MemberFormat> Format = MemberFormatOfName(Options.SourceFileName))
        return Format;
    ShowMessageBox("Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also keine "
                   "gültige Mitgliederdatei!",
                   "Fehler", TMessageBoxStyle::mbError);
    return std::nullopt;
}

// Runs the checks in their order; answers the format when all pass, with
// what the target's name led to, if anything, in TargetSeen.
std::optional<MemberFormat> Check(const TExportOptions& Options,
                                  const TShowMessageBox& ShowMessageBox,
                                  std::optional<fsys::TFileInfo>& TargetSeen) {
    if (Options.SourceFileName == Options.TargetFileName) {
        ShowMessageBox("Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!",
                       "Warnung!", TMessageBoxStyle::mbOK);
        return std::nullopt;
    }
    if (!SourceExists(Options, ShowMessageBox))
        return std::nullopt;
    if (!Options.ToStandardOutput && TargetExists(Options.TargetFileName, TargetSeen) &&
        !ShowMessageBox("Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese "
                        "Datei überschrieben werden?",
                        // The misspelt caption is the program's own text, kept on purpose.
                        "Warunung!", TMessageBoxStyle::mbWarningYesNo))
        return std::nullopt;
    const std::optional<MemberFormat> Format = SourceFormat(Options, ShowMessageBox);
    if (!Format)
        return std::nullopt;
    // A UTF-8 target holds every character; a Windows-1252 one only those
    // of its code page.
    if (Options.Encoding == TTextEncoding::teUtf8
            ? !SeparatorFitsUtf8(Options.Separator, ShowMessageBox)
            : !SeparatorByte(Options.Separator, ShowMessageBox))
        return std::nullopt;
    if (!CheckLineFormat(Options, *Format, ShowMessageBox))
        return std::nullopt;
    if (WritesWorkbook(Options) && !CheckSheetRows(Options, *Format, ShowMessageBox))
        return std::nullopt;
    return Format;
}

// ---------------------------------------------------------------------------
// What an export must never write, and how it tells.

const char* const SourceRefusal = "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei";
const char* const RateRefusal =
    "Freigabeverletzung: Die Ziel-Datei ist die Beitragssatz-Datei der Quelldatei";
const char* const SameBytesRefusal = "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie "
                                     "die Quelldatei und ist womöglich dieselbe Datei";
const char* const RateSameBytesRefusal =
    "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie die Beitragssatz-Datei der "
    "Quelldatei und ist womöglich dieselbe Datei";
const char* const TolmarixNameRefusal =
    "Die Ziel-Datei endet auf MGL, MGB oder .BTR: eine Textdatei unter diesem Namen würde als "
    "Mitglieder- oder Beitragssatz-Datei gelesen; es wurde nichts geschrieben";
const char* const OnlyMembersBeforeText = "im Ziel stehen nur die Mitglieder vor dem Fehler";
const char* const DanglingLinkRefusal =
    "Die Ziel-Datei ist eine symbolische Verknüpfung, deren Ziel fehlt; es wurde nichts angelegt";
const char* const LinkLoopRefusal = "Die Ziel-Datei ist eine symbolische Verknüpfung, die über zu "
                                    "viele Ebenen oder im Kreis führt; es wurde nichts angelegt";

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
// the real rate file. A folder named in another letter case counts as the
// same: on a case-insensitive FUSE stick it is, though it shows an identity
// of its own.
bool NamesRateFile(const std::string& Target, const std::string& RateFile) {
    const auto [TargetFolder, TargetLeaf] = fsys::SplitFolder(Target);
    const auto [RateFolder, RateLeaf] = fsys::SplitFolder(RateFile);
    return SameIgnoringCase(TargetLeaf, RateLeaf) &&
           (SameIgnoringCase(TargetFolder, RateFolder) || SameFolder(TargetFolder, RateFolder));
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
TFileHandle OpenToCompare(const std::string& Name, const fsys::TFileInfo& Seen,
                          fsys::TOpenMode Mode) {
    TFileHandle File(fsys::Open(Name, Mode));
    if (!File.IsOpen())
        RaiseLastError();
    fsys::TFileInfo Info;
    if (fsys::FileStatus(File.Handle(), &Info) != 0)
        RaiseLastError();
    if (!fsys::SameFileSeen(Seen, Info))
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
            Reader = OpenToCompare(TargetName, Info, fsys::TOpenMode::omReadAlongside);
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
            TFileHandle Original =
                NamingKept([&] { return OpenToCompare(K.Name, K.Info, fsys::TOpenMode::omRead); });
            bool Same = false;
            try {
                Same = Original.IsOpen() &&
                       SameBytes(Target, Original.Handle(), Info.Size, NamingKept);
            } catch (const EInOutError& Error) {
                if (Reader.IsOpen() || Error.ErrorCode() != EBADF)
                    throw;
            }
            if (Same)
                throw EInOutError(EBUSY,
                                  &K == &Kept.front() ? SameBytesRefusal : RateSameBytesRefusal);
            NamingKept([&] { Original.Close(); });
        }
        Reader.Close();
    };
}

// Raises a refusal that concerns the target.
[[noreturn]] void RefuseTarget(const TExportOptions& Options, int Code, const std::string& Text) {
    EInOutError Error(Code, Text);
    Error.NameFile(TFileRole::frTarget, Options.ToStandardOutput ? "" : Options.TargetFileName);
    throw Error;
}

// Whether the target, by its name, is a rate file of the export's: the one
// beside the member file or the one named on the command line.
bool TargetNamesRateFile(const TExportOptions& Options) {
    return !Options.ToStandardOutput &&
           (NamesRateFile(Options.TargetFileName,
                          ExactRateFileName(RateBaseName(Options.SourceFileName))) ||
            (!Options.RateFileName.empty() &&
             NamesRateFile(Options.TargetFileName, Options.RateFileName)));
}

// The refusals by name, before anything is opened: an empty target name
// (which would otherwise only fail after the source had been opened), and a
// target the rate-file lookup would find. The rate file beside the member
// file is Tolmarix's whether the export reads it (.MGB) or not (an .MGL
// beside an .MGB of the same name); one named on the command line is kept as
// well. A target that the check found nowhere is refused when its name is
// one of Tolmarix's (one that is there is refused once it is open, so that
// the member file or the rate file under it is told as such), and when it is
// a link that leads nowhere: opened, it would fail as a file that was put
// there after the check. Answers the name of the rate file beside the
// member file.
std::string RefuseByName(const TExportOptions& Options,
                         const std::optional<fsys::TFileInfo>& TargetSeen) {
    if (!Options.ToStandardOutput && Options.TargetFileName.empty())
        RefuseTarget(Options, EINVAL, InOutErrorText(EINVAL));
    const std::string BaseName = RateBaseName(Options.SourceFileName);
    const std::string RateFile = RateFileName(BaseName);
    if (TargetNamesRateFile(Options))
        RefuseTarget(Options, EBUSY, RateRefusal);
    if (Options.ToStandardOutput || TargetSeen)
        return RateFile;
    if (NamedLikeTolmarixFile(Options.TargetFileName))
        RefuseTarget(Options, EINVAL, TolmarixNameRefusal);
    fsys::TFileInfo Info;
    if (fsys::PathStatus(Options.TargetFileName, &Info) != 0) {
        const int Reason = errno;
        if (fsys::IsLink(Options.TargetFileName)) {
            if (Reason == ELOOP)
                RefuseTarget(Options, ELOOP, LinkLoopRefusal);
            if (Reason == ENOENT || Reason == ENOTDIR)
                RefuseTarget(Options, ENOENT, DanglingLinkRefusal);
            RefuseTarget(Options, Reason, InOutErrorText(Reason));
        }
    }
    return RateFile;
}

// Fills RateTable for an .MGB export, rate columns or not, and notes in the
// report when a rate column will hold the fallback for want of a file.
void LoadRates(const TExportOptions& Options, MemberFormat Format, const TColumns& Columns,
               const std::string& RateFile, const TShowMessageBox& ShowMessageBox,
               TExportReport* Report) {
    const std::string RatesRead = Options.RateFileName.empty() ? RateFile : Options.RateFileName;
    if (Report && (Columns.RateName || Columns.RateAmount) && !FileExists(RatesRead)) {
        Report->RateFileMissing = true;
        Report->RateFileName = RatesRead;
        std::vector<std::string> Names;
        if (Options.RateFileName.empty() &&
            fsys::ListFolder(fsys::SplitFolder(RatesRead).first, &Names) != 0)
            Report->RateFolderError = errno;
    }
    LoadRatesOf(Options, Format, ShowMessageBox);
}

// Runs Do; a file failure in it names File.
template <typename TDo> void Naming(TFileRole Role, const std::string& File, const TDo& Do) {
    try {
        Do();
    } catch (EInOutError& Error) {
        Error.NameFile(Role, File);
        throw;
    }
}

// Opens the source, then, after BeforeTarget, the target behind the guard
// that keeps it from the member file and its rate files, by identity and by
// content.
void OpenBoth(TMemberFileReader& Source, TTextFileWriter& Target, const TExportOptions& Options,
              MemberFormat Format, const std::string& RateFile,
              const std::optional<fsys::TFileInfo>& TargetSeen,
              const std::function<void()>& BeforeTarget) {
    Naming(TFileRole::frMember, Options.SourceFileName,
           [&] { Source.Open(Options.SourceFileName, Format); });
    if (BeforeTarget)
        BeforeTarget();
    // The member file first, as its open handle shows it (a query by name
    // that failed would leave its size unknown and its bytes uncompared),
    // then its rate file, when there is one.
    std::vector<TKeptFile> Kept = {{Options.SourceFileName, Source.Info()}};
    for (const std::string& Rates : {RateFile, Options.RateFileName}) {
        fsys::TFileInfo RateInfo;
        if (!Rates.empty() && fsys::PathStatus(Rates, &RateInfo) == 0 &&
            RateInfo.Kind == fsys::TFileKind::Regular)
            Kept.push_back({Rates, RateInfo});
    }
    const std::string TargetName = Options.ToStandardOutput ? "" : Options.TargetFileName;
    Naming(TFileRole::frTarget, TargetName, [&] {
        const TTextFileWriter::TGuard Keep = KeepFrom(TargetName, Kept);
        const TTextFileWriter::TGuard Guard = [&](fsys::THandle File, const fsys::TFileInfo& Info) {
            Keep(File, Info);
            if (NamedLikeTolmarixFile(TargetName))
                throw EInOutError(EINVAL, TolmarixNameRefusal);
            // The name typed may be a link, and standard output may lead
            // anywhere: what counts is the file reached.
            RefuseTolmarixFileBehind(File);
        };
        if (Options.ToStandardOutput)
            Target.CreateOnStandardOutput(Guard);
        else
            Target.Create(Options.TargetFileName, TargetSeen, Guard);
    });
    Target.SetCancelled(Options.CancelRequested);
}

// A workbook's first pass, before the target is touched: a member file that
// cannot be read whole leaves the target as it was. Reads the member file
// through a second handle, which must show the file Source holds.
TSheetPlan PlanWorkbook(const TMemberFileReader& Source, const TExportOptions& Options,
                        MemberFormat Format, const TColumns& Columns) {
    try {
        TMemberFileReader Planner;
        Planner.Open(Options.SourceFileName, Format);
        if (!fsys::SameFileSeen(Source.Info(), Planner.Info()) || Planner.Size() != Source.Size())
            throw EInOutError(EIO, MemberFileChangedText);
        TSheetPlan Plan = PlanSheet(Planner, Format, Columns, RateTable, Options.CancelRequested);
        Planner.Close();
        return Plan;
    } catch (EInOutError& Error) {
        if (Error.ErrorCode() != ioCancelled)
            Error.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw;
    }
}

// A workbook cut short holds no directory, and no reader takes it for whole;
// still it is emptied where it can be, and the failure's text says what
// became of it.
EInOutError DiscardedWorkbook(TTextFileWriter& Target, const EInOutError& Error) {
    const bool Emptied = Target.Discard();
    EInOutError Result(Error.ErrorCode(),
                       std::string(Error.what()) +
                           (Emptied ? ". Die unvollständige Arbeitsmappe wurde geleert"
                                    : ". Die Arbeitsmappe ist unvollständig"));
    Result.NameFile(Error.Role(), Error.FileName());
    return Result;
}

// The workbook's second pass, then both files closed.
void WriteWorkbookAndClose(TMemberFileReader& Source, TTextFileWriter& Target,
                           const TExportOptions& Options, MemberFormat Format,
                           const TColumns& Columns, const TSheetPlan& Plan) {
    try {
        WriteWorkbook(Source, Target, Format, Columns, RateTable, Plan);
        // A failed read behind the last member also fails the export: no
        // workbook stays from an export that reports a failure.
        Source.Close();
    } catch (EInOutError& Error) {
        // The writer names the target; what else fails here is the reading.
        if (Error.ErrorCode() != ioCancelled)
            Error.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw DiscardedWorkbook(Target, Error);
    }
    try {
        Target.Close();
    } catch (const EInOutError& Error) {
        // The last block holds the workbook's directory.
        throw DiscardedWorkbook(Target, Error);
    }
}

// Writes every line, then closes the source and the target.
void WriteAndClose(TMemberFileReader& Source, TTextFileWriter& Target,
                   const TExportOptions& Options, const TMemberLines& Lines,
                   TExportReport* Report) {
    try {
        if (Report) {
            Report->MembersExported = Report->MembersMisread = 0;
            Report->SeparatorInField = Report->LineBreakInField = false;
            Report->SuggestedSeparator.reset();
        }
        Lines.Write(Source, Target, Report);
    } catch (EInOutError& Error) {
        // The writer names the target; what else fails here is the reading,
        // after the lines before it went to the target, which keeps them.
        if (Error.ErrorCode() == ioCancelled || Error.Role() != TFileRole::frNone)
            throw;
        EInOutError Reading(Error.ErrorCode(),
                            std::string(Error.what()) + "; " + OnlyMembersBeforeText);
        Reading.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw Reading;
    }
    Naming(TFileRole::frMember, Options.SourceFileName, [&] { Source.Close(); });
    Target.Close();
}

} // namespace

void LoadRatesOf(const TExportOptions& Options, MemberFormat Format,
                 const TShowMessageBox& ShowMessageBox) {
    if (Format == mfMGB && !Options.RateFileName.empty())
        LoadRateFile(Options.RateFileName, ShowMessageBox);
    else if (Format == mfMGB)
        LoadRateTable(RateBaseName(Options.SourceFileName), ShowMessageBox);
}

std::optional<MemberFormat> CheckMemberFile(const TExportOptions& Options,
                                            const TShowMessageBox& ShowMessageBox) {
    if (!SourceExists(Options, ShowMessageBox))
        return std::nullopt;
    const std::optional<MemberFormat> Format = SourceFormat(Options, ShowMessageBox);
    if (!Format)
        return std::nullopt;
    if (!CheckLineFormat(Options, *Format, ShowMessageBox))
        return std::nullopt;
    return Format;
}

bool TargetRefusedAnyway(const TExportOptions& Options) {
    if (Options.ToStandardOutput || Options.TargetFileName.empty())
        return false;
    if (NamedLikeTolmarixFile(Options.TargetFileName) || TargetNamesRateFile(Options))
        return true;
    fsys::TFileInfo Target, Kept;
    if (fsys::PathStatus(Options.TargetFileName, &Target) != 0)
        return false;
    for (const std::string& Name :
         {Options.SourceFileName, RateFileName(RateBaseName(Options.SourceFileName)),
          Options.RateFileName})
        if (!Name.empty() && fsys::PathStatus(Name, &Kept) == 0 &&
            fsys::SameFile(Target.Identity, Kept.Identity))
            return true;
    // A name that leads to a file under one of Tolmarix's names. Only a
    // regular file is opened to learn it: a pipe would wait for a writer.
    if (Target.Kind != fsys::TFileKind::Regular)
        return false;
    const TFileHandle File(fsys::Open(Options.TargetFileName, fsys::TOpenMode::omRead));
    return File.IsOpen() && NamedLikeTolmarixFile(fsys::FinalName(File.Handle()));
}

TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox, TExportReport* Report) {
    std::optional<fsys::TFileInfo> TargetSeen;
    const auto Format = Check(Options, ShowMessageBox, TargetSeen);
    if (!Format)
        return TExportOutcome::eoStoppedAtCheck;
    if (Options.CancelRequested && Options.CancelRequested())
        throw EInOutError(ioCancelled, CancelledText);
    const std::string RateFile = RefuseByName(Options, TargetSeen);
    const TColumns Columns = ColumnsFor(Options, *Format);
    LoadRates(Options, *Format, Columns, RateFile, ShowMessageBox, Report);
    const TMemberLines Lines(Options, *Format, Columns, RateTable);

    TMemberFileReader Source;
    // Declared after the source, so on a failure the target is flushed and
    // closed first, then the source.
    TTextFileWriter Target;
    if (WritesWorkbook(Options)) {
        TSheetPlan Plan;
        OpenBoth(Source, Target, Options, *Format, RateFile, TargetSeen,
                 [&] { Plan = PlanWorkbook(Source, Options, *Format, Columns); });
        if (Report)
            Report->MembersExported = Report->MembersMisread = 0;
        WriteWorkbookAndClose(Source, Target, Options, *Format, Columns, Plan);
        // A workbook holds every member or is discarded.
        if (Report)
            Report->MembersExported = Plan.Members;
        return TExportOutcome::eoCompleted;
    }
    OpenBoth(Source, Target, Options, *Format, RateFile, TargetSeen, {});
    WriteAndClose(Source, Target, Options, Lines, Report);
    return TExportOutcome::eoCompleted;
}
