#include "TextExport.h"

#include "CaseFold.h"
#include "FileExists.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "MemberRecords.h"
#include "RateTable.h"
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

// Runs the checks in their order; answers the format when all pass.
std::optional<MemberFormat> Check(const TExportOptions& Options,
                                  const TShowMessageBox& ShowMessageBox,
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
    if (!Options.Separator) {
        ShowMessageBox("Bitte geben Sie ein Trennzeichen für die Felder an!", "Fehler",
                       TMessageBoxStyle::mbError);
        return std::nullopt;
    }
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

// The longest line a member can give: seven texts at full length, the
// longest rate label and amount, the paid column, nine separators and CR LF.
constexpr std::size_t LongestLine = 2 * 20 + 5 * 25 + 41 + 8 + 1 + 9 + 2;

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

void WriteMGL(TMemberFileReader& Source, TTextFileWriter& Target, char S, const TColumns& Columns) {
    TMemberRecordMGL Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* Out = PutMember(Target.Reserve(LongestLine), S, Member);
        Target.Commit(PutPaidAndEnd(Out, S, Columns.Paid, Member));
    }
}

// An amount as text, ready for a fixed-size copy ("655,35" is the longest).
struct TAmountText {
    std::array<char, 8> Bytes{};
    std::size_t Length = 0;
};

void WriteMGB(TMemberFileReader& Source, TTextFileWriter& Target, char S, const TColumns& Columns) {
    // The amounts are formatted once per export, not once per member; index
    // RateCount stands for every Beitragssatz beyond the table.
    std::array<TAmountText, RateCount + 1> Amounts;
    for (std::size_t I = 0; I <= RateCount; ++I) {
        const std::string Text = FormatRateAmount(RateFor(static_cast<std::uint8_t>(I)).Betrag);
        Amounts[I].Length = Text.copy(Amounts[I].Bytes.data(), Amounts[I].Bytes.size());
    }
    TMemberRecordMGB Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* Out = PutMember(Target.Reserve(LongestLine), S, Member);
        if (Columns.RateName) {
            *Out++ = S;
            Out = Put(Out, RateFor(Member.Beitragssatz).Bezeichnung);
        }
        if (Columns.RateAmount) {
            const TAmountText& Amount =
                Amounts[std::min<std::size_t>(Member.Beitragssatz, RateCount)];
            *Out++ = S;
            std::memcpy(Out, Amount.Bytes.data(), Amount.Bytes.size());
            Out += Amount.Length;
        }
        Target.Commit(PutPaidAndEnd(Out, S, Columns.Paid, Member));
    }
}

// ---------------------------------------------------------------------------
// What an export must never write, and how it tells.

const char* const SourceRefusal = "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei";
const char* const RateRefusal =
    "Freigabeverletzung: Die Ziel-Datei ist die Beitragssatz-Datei der Quelldatei";
const char* const SameBytesRefusal = "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie "
                                     "die Quelldatei und ist womöglich dieselbe Datei";

std::pair<std::string, std::string> SplitFolder(const std::string& Name) {
    const auto Slash = Name.find_last_of('/');
    if (Slash == std::string::npos)
        return {"", Name};
    return {Name.substr(0, Slash + 1), Name.substr(Slash + 1)};
}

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
    const auto [TargetFolder, TargetLeaf] = SplitFolder(Target);
    const auto [RateFolder, RateLeaf] = SplitFolder(RateFile);
    return SameIgnoringCase(TargetLeaf, RateLeaf) && SameFolder(TargetFolder, RateFolder);
}

// A file the export reads and must not write, found by name before the export.
struct TKeptFile {
    std::string Name;
    fsys::TFileInfo Info;
};

// Whole reads at an offset; false when the bytes cannot be had.
bool ReadFully(fsys::THandle File, std::vector<char>& Bytes, std::uint64_t Offset) {
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        const std::ptrdiff_t Count =
            fsys::ReadAt(File, Bytes.data() + Got, Bytes.size() - Got, Offset + Got);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            return false;
        Got += static_cast<std::size_t>(Count);
    }
    return true;
}

// Same first and last block: a second mount shows the same bytes under
// another identity, and a member file's copy is worth as much as the file.
bool SameBytes(fsys::THandle A, fsys::THandle B, std::uint64_t Size) {
    constexpr std::uint64_t Block = 64 * 1024;
    const std::size_t Length = static_cast<std::size_t>(std::min(Size, Block));
    std::vector<char> BytesA(Length), BytesB(Length);
    for (const std::uint64_t Offset : {std::uint64_t(0), Size - Length})
        if (!ReadFully(A, BytesA, Offset) || !ReadFully(B, BytesB, Offset) || BytesA != BytesB)
            return false;
    return true;
}

// Opens a file by name for reading, only when it is still the file expected.
TFileHandle OpenIfStill(const std::string& Name, const TFileIdentity& Identity) {
    TFileHandle File(fsys::Open(Name, fsys::TOpenMode::omRead));
    fsys::TFileInfo Info;
    if (File.IsOpen() &&
        (fsys::FileStatus(File.Handle(), &Info) != 0 || !(Info.Identity == Identity)))
        return TFileHandle();
    return File;
}

// The guard for the target just opened: refuses the member file and its rate
// file, by identity and by content.
TTextFileWriter::TGuard KeepFrom(const std::string& TargetName,
                                 const std::vector<TKeptFile>& Kept) {
    return [&TargetName, &Kept](fsys::THandle File, const fsys::TFileInfo& Info) {
        for (const TKeptFile& K : Kept)
            if (Info.Identity == K.Info.Identity)
                throw EInOutError(EBUSY, &K == &Kept.front() ? SourceRefusal : RateRefusal);
        if (Info.Kind != fsys::TFileKind::Regular || Info.Size == 0)
            return;
        // The target was opened for writing only: its bytes are read through
        // a second handle on the same file, or, for standard output, through
        // its own handle where the shell opened it for reading too.
        TFileHandle Reader;
        if (!TargetName.empty()) {
            Reader = OpenIfStill(TargetName, Info.Identity);
            if (!Reader.IsOpen())
                return;
        }
        const fsys::THandle Target = Reader.IsOpen() ? Reader.Handle() : File;
        for (const TKeptFile& K : Kept) {
            if (K.Info.Size != Info.Size)
                continue;
            const TFileHandle Original = OpenIfStill(K.Name, K.Info.Identity);
            if (Original.IsOpen() && SameBytes(Target, Original.Handle(), Info.Size))
                throw EInOutError(EBUSY, &K == &Kept.front() ? SameBytesRefusal : RateRefusal);
        }
    };
}

} // namespace

TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox, TExportReport* Report) {
    std::optional<fsys::TFileInfo> TargetSeen;
    const auto Format = Check(Options, ShowMessageBox, TargetSeen);
    if (!Format)
        return TExportOutcome::eoStoppedAtCheck;
    const std::string TargetName = Options.ToStandardOutput ? "" : Options.TargetFileName;
    const auto Refuse = [&](int Code, const std::string& Text) {
        EInOutError Error(Code, Text);
        Error.NameFile(TFileRole::frTarget, TargetName);
        throw Error;
    };
    if (Options.CancelRequested && Options.CancelRequested())
        throw EInOutError(ioCancelled, "Der Export wurde abgebrochen");
    // An empty target name would otherwise only fail after the source (and
    // the rate file) had been opened.
    if (!Options.ToStandardOutput && Options.TargetFileName.empty())
        Refuse(EINVAL, InOutErrorText(EINVAL));

    const char S = *Options.Separator;
    const TColumns Columns{*Format == mfMGB && Options.WithRateName,
                           *Format == mfMGB && Options.WithRateAmount, Options.WithPaid};

    // The rate file beside the member file is Tolmarix's whether the export
    // reads it (.MGB) or not (an .MGL beside an .MGB of the same name).
    const std::string BaseName = RateBaseName(Options.SourceFileName);
    const std::string RateFile = RateFileName(BaseName);
    if (!Options.ToStandardOutput && NamesRateFile(Options.TargetFileName, BaseName + ".BTR"))
        Refuse(EBUSY, RateRefusal);
    if (Report && (Columns.RateName || Columns.RateAmount) && !FileExists(RateFile)) {
        Report->RateFileMissing = true;
        Report->RateFileName = RateFile;
    }

    if (*Format == mfMGB)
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

    // The member file first, then its rate file, when there is one.
    std::vector<TKeptFile> Kept = {{Options.SourceFileName, {}}};
    if (fsys::PathStatus(Options.SourceFileName, &Kept[0].Info) != 0 ||
        !(Kept[0].Info.Identity == Source.Identity()))
        Kept[0].Info = {fsys::TFileKind::Regular, 0, Source.Identity()};
    fsys::TFileInfo RateInfo;
    if (fsys::PathStatus(RateFile, &RateInfo) == 0 && RateInfo.Kind == fsys::TFileKind::Regular)
        Kept.push_back({RateFile, RateInfo});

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
        if (Options.WithFieldNames)
            WriteHeader(Target, S, Columns);
        if (*Format == mfMGL)
            WriteMGL(Source, Target, S, Columns);
        else
            WriteMGB(Source, Target, S, Columns);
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
