// The member file reader and the whole export on hostile bytes, with at most
// one injected file failure. Input: five bytes of options, two bytes giving
// the rate file's length (little-endian), the rate file, then the member file.
//
// Byte 0: bit 0 .MGB, 1 header, 2 rate name, 3 rate amount, 4 paid, 5 a rate
//         file exists, 6 it is named in lower case, 7 the target exists already
// Byte 1: the separator, a Windows-1252 byte
// Byte 2: bit 7 arms a failure; bits 0-2 the operation, bits 3-4 the file
//         (0 rate file, 1 member file, 2 target, 3 member file)
// Byte 3: bits 0-3 the call number less one, bits 4-6 the error, bit 7 no
//         separator given
// Byte 4: bit 0 CSV (fields quoted), 1 UTF-8, 2 a byte order mark, 3 the rate
//         file named by the user (S.BTR, which then holds the rates; the one
//         beside the member file holds other bytes), 4 the separator is "→"
//         instead of byte 1 (no Windows-1252 byte has it)
//
// Two layers of properties. Whatever the input and the fault: the member and
// rate file unchanged, no handle left open, and the target absent or as it
// was, or holding whole lines of the export from its start. Then exactly what
// this input gives: TExportModel walks the export's file operations in their
// order (the checks' status queries, the rate lookup and load, the member
// file's open, the target's exclusive or same-file open, the comparison
// guard's opens, reads and closes, the truncation, the reads, the one write,
// the closes, and the quiet closes on the way out), counts them as the fault
// plan does, and so knows whether the fault fires, what is raised and named,
// and what the target holds.
#include "FaultInjection.h"
#include "FuzzSupport.h"

#include "Cp1252.h"
#include "InOutError.h"
#include "Records.h"
#include "TextExport.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using faults::TOperation;

struct TInput {
    bool Mgb, Header, RateName, RateAmount, Paid, HasRates, LowerCaseRates, TargetExists;
    bool Csv, Utf8, ByteOrderMark, NamedRates, Arrow;
    // The rate file beside the member file: with NamedRates always there,
    // holding other bytes than Rates; else there when HasRates.
    bool BesideRates;
    std::optional<char> Separator;
    std::optional<faults::TFault> Fault;
    std::string_view Rates, Members;
};

constexpr int Errors[] = {EIO, ENOSPC, EACCES, EINTR, EMFILE, EROFS, EFBIG, ENOENT};

// The bytes of the rate file beside the member file where the user names
// another: a whole table, never read.
const std::string OtherRates(RateTableSize, '\x01');

constexpr std::size_t OptionBytes = 5;

std::optional<TInput> Decode(const std::uint8_t* Data, std::size_t Size) {
    if (Size < OptionBytes + 2)
        return std::nullopt;
    TInput In{};
    const std::uint8_t Flags = Data[0];
    In.Mgb = Flags & 1;
    In.Header = Flags & 2;
    In.RateName = Flags & 4;
    In.RateAmount = Flags & 8;
    In.Paid = Flags & 16;
    In.HasRates = Flags & 32;
    In.LowerCaseRates = Flags & 64;
    In.TargetExists = Flags & 128;
    if (!(Data[3] & 0x80))
        In.Separator = static_cast<char>(Data[1]);
    In.Csv = Data[4] & 1;
    In.Utf8 = Data[4] & 2;
    In.ByteOrderMark = Data[4] & 4;
    In.NamedRates = Data[4] & 8;
    In.Arrow = Data[4] & 16;
    In.BesideRates = In.NamedRates || In.HasRates;
    In.LowerCaseRates = In.LowerCaseRates && In.BesideRates;
    if (Data[2] & 0x80) {
        const std::string Suffixes[] = {In.LowerCaseRates ? ".btr" : ".BTR",
                                        In.Mgb ? ".MGB" : ".MGL", ".TXT", In.Mgb ? ".MGB" : ".MGL"};
        In.Fault =
            faults::TFault{static_cast<TOperation>(Data[2] & 7), Suffixes[(Data[2] >> 3) & 3],
                           (Data[3] & 15) + 1, Errors[(Data[3] >> 4) & 7]};
    }
    const std::size_t Header = OptionBytes + 2;
    const std::size_t RateSize =
        std::min<std::size_t>(Data[OptionBytes] | (Data[OptionBytes + 1] << 8), Size - Header);
    const auto* Rest = reinterpret_cast<const char*>(Data + Header);
    In.Rates = std::string_view(Rest, RateSize);
    In.Members = std::string_view(Rest + RateSize, Size - Header - RateSize);
    return In;
}

const std::string Arrow = "\xE2\x86\x92";

// The separator as the user types it.
std::string TypedSeparator(const TInput& In) {
    if (!In.Separator)
        return "";
    return In.Arrow ? Arrow : Cp1252ToUtf8(std::string(1, *In.Separator));
}

// Where the export stops at its checks after the target's name was looked
// at: no separator, one the target's character set lacks, a line end, which
// parts every line, or the quote, which CSV cannot set apart.
bool RefusedSeparator(const TInput& In) {
    if (!In.Separator || (In.Arrow && !In.Utf8))
        return true;
    return !In.Arrow &&
           (*In.Separator == '\r' || *In.Separator == '\n' || (In.Csv && *In.Separator == '"'));
}

// A field as the line holds it, from its Windows-1252 bytes: each byte in
// the target's character set; a field that holds a byte a reader splits at
// (CR, LF, the separator, in CSV the quote) is quoted in CSV, its quotes
// doubled.
std::string FieldBytes(const TInput& In, std::string_view Text) {
    std::string Out;
    bool Splits = false;
    for (const char C : Text) {
        const bool Quote = In.Csv && C == '"';
        Splits = Splits || C == '\r' || C == '\n' || Quote || (!In.Arrow && C == *In.Separator);
        const std::string Byte(1, C);
        const std::string Coded = In.Utf8 ? Cp1252ToUtf8(Byte) : Byte;
        Out += Coded;
        if (Quote)
            Out += Coded;
    }
    return In.Csv && Splits ? '"' + Out + '"' : Out;
}

// The target an export of these members must write, built field by field:
// the header and the lines of the first Records members. Ends, when given,
// receives where each whole line ends.
std::string ExpectedText(const TInput& In, const fuzz::TRateModel& Rates, std::size_t Records,
                         std::vector<std::size_t>* Ends = nullptr) {
    const std::string S = In.Utf8 ? TypedSeparator(In) : std::string(1, *In.Separator);
    const bool RateName = In.Mgb && In.RateName, RateAmount = In.Mgb && In.RateAmount;
    std::string Text = In.Utf8 && In.ByteOrderMark ? "\xEF\xBB\xBF" : "";
    if (In.Header) {
        Text += FieldBytes(In, "Nachname");
        for (const char* Name : {"Vorname", "Free1", "Free2", "Free3", "Free4", "Free5"})
            (Text += S) += FieldBytes(In, Name);
        if (RateName)
            (Text += S) += FieldBytes(In, "Beitragssatz (Bezeichnung)");
        if (RateAmount)
            (Text += S) += FieldBytes(In, "Beitragssatz (Betrag)");
        if (In.Paid)
            (Text += S) += FieldBytes(In, "Bezahlt");
        Text += "\r\n";
        if (Ends)
            Ends->push_back(Text.size());
    }
    const std::size_t RecordSize = RecordSizeOf(In.Mgb ? mfMGB : mfMGL);
    for (std::size_t Start = 0; Start + RecordSize <= In.Members.size() && Records > 0;
         Start += RecordSize, --Records) {
        const auto* Record = reinterpret_cast<const unsigned char*>(In.Members.data() + Start);
        for (const mgxtest::TTextField& Field : mgxtest::MemberTextFields) {
            if (Field.Offset > 0)
                Text += S;
            const std::size_t Length = std::min<std::size_t>(Record[Field.Offset], Field.Capacity);
            Text += FieldBytes(
                In,
                std::string_view(reinterpret_cast<const char*>(Record + Field.Offset + 1), Length));
        }
        const unsigned Index = In.Mgb ? Record[TMemberRecordMGB::BeitragssatzOffset] : 0;
        const bool InTable = Index < RateCount;
        if (RateName)
            (Text += S) += FieldBytes(In, InTable ? Rates.Bezeichnung[Index] : "Lesefehler!");
        if (RateAmount)
            (Text += S) += FieldBytes(In, fuzz::AmountText(InTable ? Rates.Betrag[Index] : 0));
        if (In.Paid)
            (Text += S) += FieldBytes(In, Record[TMemberRecordMGL::BezahltOffset] != 0 ? "X" : " ");
        Text += "\r\n";
        if (Ends)
            Ends->push_back(Text.size());
    }
    return Text;
}

bool EndsWith(std::string_view Text, std::string_view Suffix) {
    return Text.size() >= Suffix.size() && Text.substr(Text.size() - Suffix.size()) == Suffix;
}

// The files of one input, by the names the export is given or looks for.
struct TFiles {
    std::string Folder, Source, Target, UpperRates, Rates;
    std::string Named; // the rate file the user names; empty for none
};

const std::string OldTarget = "ALT\r\n";

// The fault plan's count, kept along the export's own sequence of calls: the
// Nth call of the operation on a name that ends in the suffix fails.
class TCalls {
public:
    explicit TCalls(const std::optional<faults::TFault>& Fault) : FFault(Fault) {}

    bool Fails(TOperation Operation, const std::string& Name) {
        if (!FFault || FFault->Operation != Operation || !EndsWith(Name, FFault->FileSuffix) ||
            ++FCalls != FFault->CallNumber)
            return false;
        FFired = true;
        return true;
    }
    // Reads and writes are made again after an interruption, which the
    // plan counts as the next call (and so lets pass).
    bool FailsRepeated(TOperation Operation, const std::string& Name) {
        if (!Fails(Operation, Name))
            return false;
        return Errno() != EINTR || Fails(Operation, Name);
    }
    int Errno() const { return FFault->Errno; }
    bool Fired() const { return FFired; }

private:
    std::optional<faults::TFault> FFault;
    int FCalls = 0;
    bool FFired = false;
};

// What an export must do with one input: every file operation it makes, in
// its order, and what follows when the armed fault hits one of them. Nothing
// here is left open: on files held in memory a read gives all it is asked
// for, a write takes all or nothing, and an export of at most 8 KiB is
// written with the one write of the final flush. So a write never tears a
// line here and nothing is cut back: that is left to the fault tests on real
// files (InjectedFaultTest.cpp), whose exports take several writes.
struct TOutcome {
    bool Fired = false;
    std::optional<int> Raised;
    TFileRole Role = TFileRole::frNone;
    std::string FileName;
    std::string Text; // the refusals' and the swapped target's own texts; else empty
    int RateMessages = 0;
    bool RatesFallBack = true;
    std::optional<std::string> Target; // nothing: absent
};

class TExportModel {
public:
    TExportModel(const TInput& In, const TFiles& Files) : In(In), F(Files), Calls(In.Fault) {}

    TOutcome Run() {
        if (In.TargetExists)
            Out.Target = OldTarget;
        try {
            Export();
        } catch (const TRaised&) {
            Abandon();
        }
        Out.Fired = Calls.Fired();
        return Out;
    }

private:
    struct TRaised {};

    [[noreturn]] void Raise(int Code, TFileRole Role, const std::string& Name,
                            std::string Text = "") {
        Out.Raised = Code;
        Out.Role = Role;
        Out.FileName = Name;
        Out.Text = std::move(Text);
        throw TRaised{};
    }
    [[noreturn]] void RaiseMember(int Code) { Raise(Code, TFileRole::frMember, F.Source); }
    [[noreturn]] void RaiseTarget(int Code, std::string Text = "") {
        Raise(Code, TFileRole::frTarget, F.Target, std::move(Text));
    }

    // The destructors on the way out: the writer hands its whole lines to
    // the target (a failure there is not reported: the first one is), then
    // every handle still open is closed without a word.
    void Abandon() {
        if (Adopted && !WriterFailed && CommittedLines > 0 &&
            !Calls.FailsRepeated(TOperation::Write, F.Target))
            Out.Target = Committed.substr(0, CommittedLines);
        for (const std::string& Name : Open)
            (void)Calls.Fails(TOperation::Close, Name);
    }
    void Opened(const std::string& Name) { Open.push_back(Name); }
    void Closing(const std::string& Name) { Open.erase(std::find(Open.begin(), Open.end(), Name)); }

    // RateFileName: the exact name, else the names in the folder that
    // match it in any letter case, of which the rate file is the only one.
    std::optional<std::string> LookUpRates() {
        if (!Calls.Fails(TOperation::PathStatus, F.UpperRates) && In.BesideRates &&
            !In.LowerCaseRates)
            return F.UpperRates;
        if (Calls.Fails(TOperation::ListFolder, F.Folder + "/"))
            return std::nullopt;
        if (In.BesideRates && !Calls.Fails(TOperation::PathStatus, F.Rates))
            return F.Rates;
        return std::nullopt;
    }

    // LoadRateTable, or LoadRateFile for the file the user names: a rate
    // file not found gives the fallback silently; one found that cannot be
    // read whole says so once and gives the fallback. Either file read holds
    // the input's rates.
    void LoadRates() {
        const auto Found = In.NamedRates ? std::optional<std::string>(F.Named) : LookUpRates();
        const std::string Name = Found.value_or(F.UpperRates);
        if (Calls.Fails(TOperation::PathStatus, Name) || !Found)
            return;
        bool Failed = Calls.Fails(TOperation::Open, Name);
        if (!Failed) {
            for (std::size_t Got = 0; Got < RateTableSize;) {
                const std::size_t Left = In.Rates.size() - std::min(Got, In.Rates.size());
                if (Calls.FailsRepeated(TOperation::Read, Name) || Left == 0) {
                    Failed = true;
                    break;
                }
                Got += std::min(RateTableSize - Got, Left);
            }
            // A whole table is read once more from the start, to see that
            // nobody rewrote it meanwhile: one read, as the file holds it all.
            Failed = Failed || Calls.FailsRepeated(TOperation::Read, Name);
            Failed = Calls.Fails(TOperation::Close, Name) || Failed;
        }
        Out.RateMessages += Failed;
        Out.RatesFallBack = Failed;
    }

    struct TKept {
        std::string Name;
        std::string_view Bytes;
        TFileRole Role;
    };

    // KeepFrom on an existing target: only a file of the target's size is
    // compared, through a second handle on the target and one on the kept file.
    void Guard(bool RateKept, bool NamedKept) {
        std::vector<TKept> Compared;
        if (In.Members.size() == OldTarget.size())
            Compared.push_back({F.Source, In.Members, TFileRole::frMember});
        const std::string_view Beside = In.NamedRates ? std::string_view(OtherRates) : In.Rates;
        if (RateKept && Beside.size() == OldTarget.size())
            Compared.push_back({F.Rates, Beside, TFileRole::frRate});
        if (NamedKept && In.Rates.size() == OldTarget.size())
            Compared.push_back({F.Named, In.Rates, TFileRole::frRate});
        if (Compared.empty())
            return;
        if (Calls.Fails(TOperation::Open, F.Target))
            RaiseTarget(Calls.Errno());
        Opened(F.Target);
        if (Calls.Fails(TOperation::FileStatus, F.Target))
            RaiseTarget(Calls.Errno());
        for (const TKept& K : Compared) {
            if (Calls.Fails(TOperation::Open, K.Name))
                Raise(Calls.Errno(), K.Role, K.Name);
            Opened(K.Name);
            if (Calls.Fails(TOperation::FileStatus, K.Name))
                Raise(Calls.Errno(), K.Role, K.Name);
            // The first and the last block: one and the same for 5 bytes.
            bool Same = true;
            for (int Block = 0; Block < 2 && Same; ++Block) {
                if (Calls.FailsRepeated(TOperation::Read, F.Target))
                    RaiseTarget(Calls.Errno());
                if (Calls.FailsRepeated(TOperation::Read, K.Name))
                    Raise(Calls.Errno(), K.Role, K.Name);
                Same = K.Bytes == OldTarget;
            }
            if (Same)
                RaiseTarget(EBUSY, K.Role == TFileRole::frMember
                                       ? "Freigabeverletzung: Die Ziel-Datei hat denselben "
                                         "Inhalt wie die Quelldatei und ist womöglich dieselbe "
                                         "Datei"
                                       : "Freigabeverletzung: Die Ziel-Datei hat denselben "
                                         "Inhalt wie die Beitragssatz-Datei der Quelldatei und "
                                         "ist womöglich dieselbe Datei");
            Closing(K.Name);
            if (Calls.Fails(TOperation::Close, K.Name))
                Raise(Calls.Errno(), K.Role, K.Name);
        }
        Closing(F.Target);
        if (Calls.Fails(TOperation::Close, F.Target))
            RaiseTarget(Calls.Errno());
    }

    void Export() {
        // Check: the member file by name, then the target by name.
        // Only a name that leads nowhere is "not there"; any other failure
        // to look at it is the file's failure.
        const auto Missing = [](int Code) {
            return Code == ENOENT || Code == ENOTDIR || Code == EINVAL;
        };
        if (Calls.Fails(TOperation::PathStatus, F.Source)) {
            if (!Missing(Calls.Errno()))
                RaiseMember(Calls.Errno());
            return; // "Die angegebene Quelldatei existiert nicht!"
        }
        const bool Seen = !Calls.Fails(TOperation::PathStatus, F.Target) && In.TargetExists;
        if (RefusedSeparator(In))
            return; // "Bitte geben Sie ein Trennzeichen ... an!" and the like
        // The named rate file must exist (only an .MGB export reads it).
        if (In.Mgb && In.NamedRates) {
            if (Calls.Fails(TOperation::PathStatus, F.Named)) {
                if (!Missing(Calls.Errno()))
                    Raise(Calls.Errno(), TFileRole::frRate, F.Named);
                return; // "Die angegebene Beitragssatzdatei existiert nicht!"
            }
            if (!In.HasRates)
                return;
        }

        const auto RatesFound = LookUpRates();
        const std::string RateFile = RatesFound.value_or(F.UpperRates);
        // A target the check did not see is looked at once more, so that a
        // link that leads nowhere is refused; the target here is no link.
        if (!Seen)
            (void)Calls.Fails(TOperation::PathStatus, F.Target);
        if (In.Mgb)
            LoadRates();

        if (Calls.Fails(TOperation::Open, F.Source))
            RaiseMember(Calls.Errno());
        Opened(F.Source);
        if (Calls.Fails(TOperation::FileStatus, F.Source))
            RaiseMember(Calls.Errno());
        // The member file is kept as its open handle shows it; the rate
        // file only where its name still leads to a file.
        const bool RateKept = !Calls.Fails(TOperation::PathStatus, RateFile) && RatesFound;
        const bool NamedKept =
            In.NamedRates && !Calls.Fails(TOperation::PathStatus, F.Named) && In.HasRates;

        // Create: exclusively where the check saw nothing, else only that file.
        const std::string Changed = "Die Ziel-Datei wurde nach der Prüfung angelegt oder "
                                    "ausgetauscht; es wurde nichts überschrieben";
        if (Calls.Fails(TOperation::Open, F.Target)) {
            if (Seen && Calls.Errno() == ENOENT)
                RaiseTarget(EEXIST, Changed);
            RaiseTarget(Calls.Errno());
        }
        if (!Seen && In.TargetExists)
            RaiseTarget(EEXIST, Changed);
        Opened(F.Target);
        if (!In.TargetExists)
            Out.Target = "";
        if (Seen && Calls.Fails(TOperation::FileStatus, F.Target))
            RaiseTarget(Calls.Errno());
        if (Calls.Fails(TOperation::FileStatus, F.Target))
            RaiseTarget(Calls.Errno());
        if (In.TargetExists) {
            Guard(RateKept, NamedKept);
            if (Calls.Fails(TOperation::Truncate, F.Target))
                RaiseTarget(Calls.Errno());
            Out.Target = "";
        }
        Adopted = true;

        // The member file: the first read asks for one byte more than it
        // holds, the second finds its end; a ragged end takes a third.
        const fuzz::TRateModel Rates =
            Out.RatesFallBack ? fuzz::FallbackRates() : fuzz::RatesFromBytes(In.Rates);
        const std::size_t RecordSize = RecordSizeOf(In.Mgb ? mfMGB : mfMGL);
        const std::size_t Whole = In.Members.size() / RecordSize;
        Commit(Rates, 0);
        int Pending = 0;
        if (!In.Members.empty()) {
            if (Calls.FailsRepeated(TOperation::Read, F.Source))
                RaiseMember(Calls.Errno());
            if (Calls.FailsRepeated(TOperation::Read, F.Source)) {
                // Whole records read before a failure are exported first.
                if (Whole == 0)
                    RaiseMember(Calls.Errno());
                Pending = Calls.Errno();
            }
            if (Whole == 0)
                RaiseMember(ioReadBeyondEnd);
            Commit(Rates, Whole);
            if (In.Members.size() % RecordSize != 0) {
                if (Pending != 0)
                    RaiseMember(Pending);
                if (Calls.FailsRepeated(TOperation::Read, F.Source))
                    RaiseMember(Calls.Errno());
                RaiseMember(ioReadBeyondEnd);
            }
        }
        Closing(F.Source);
        if (Calls.Fails(TOperation::Close, F.Source))
            RaiseMember(Calls.Errno());
        if (Pending != 0)
            RaiseMember(Pending);
        if (!Committed.empty()) {
            if (Calls.FailsRepeated(TOperation::Write, F.Target)) {
                // Nothing reached the target, so nothing is cut.
                WriterFailed = true;
                RaiseTarget(Calls.Errno());
            }
            Out.Target = Committed;
            Committed.clear();
            CommittedLines = 0;
        }
        // Before its close the target's size is compared with what was
        // written; a failed look leaves the text as written.
        if (Calls.Fails(TOperation::FileStatus, F.Target))
            RaiseTarget(Calls.Errno());
        Closing(F.Target);
        if (Calls.Fails(TOperation::Close, F.Target))
            RaiseTarget(Calls.Errno());
    }

    // What the writer holds: the text of the first Records members, of
    // which only whole lines go out when the export is abandoned (not a
    // byte order mark alone).
    void Commit(const fuzz::TRateModel& Rates, std::size_t Records) {
        std::vector<std::size_t> Ends;
        Committed = ExpectedText(In, Rates, Records, &Ends);
        CommittedLines = Ends.empty() ? 0 : Ends.back();
    }

    const TInput& In;
    const TFiles& F;
    TCalls Calls;
    TOutcome Out;
    std::vector<std::string> Open;
    bool Adopted = false, WriterFailed = false;
    std::string Committed;
    std::size_t CommittedLines = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const auto Decoded = Decode(Data, Size);
    if (!Decoded)
        return 0;
    const TInput& In = *Decoded;
    TFiles Files;
    Files.Folder = fuzz::ScratchFolder();
    Files.Source = Files.Folder + (In.Mgb ? "/M.MGB" : "/M.MGL");
    Files.UpperRates = Files.Folder + "/M.BTR";
    Files.Rates = Files.Folder + (In.LowerCaseRates ? "/m.btr" : "/M.BTR");
    Files.Target = Files.Folder + "/M.TXT";
    if (In.NamedRates)
        Files.Named = Files.Folder + "/S.BTR";
    fuzz::EmptyScratchFolder();

    fuzz::WriteFile(Files.Source, In.Members);
    if (In.BesideRates)
        fuzz::WriteFile(Files.Rates, In.NamedRates ? std::string_view(OtherRates) : In.Rates);
    if (In.NamedRates && In.HasRates)
        fuzz::WriteFile(Files.Named, In.Rates);
    if (In.TargetExists)
        fuzz::WriteFile(Files.Target, OldTarget);

    TExportOptions Options;
    Options.SourceFileName = Files.Source;
    Options.TargetFileName = Files.Target;
    Options.Separator = TypedSeparator(In);
    Options.Csv = In.Csv;
    Options.Encoding = In.Utf8 ? TTextEncoding::teUtf8 : TTextEncoding::teWindows1252;
    Options.ByteOrderMark = In.ByteOrderMark;
    Options.RateFileName = Files.Named;
    Options.WithFieldNames = In.Header;
    Options.WithRateName = In.RateName;
    Options.WithRateAmount = In.RateAmount;
    Options.WithPaid = In.Paid;
    int RateMessages = 0;
    const TShowMessageBox AnswerYes = [&](const std::string& Text, const std::string&,
                                          TMessageBoxStyle) {
        RateMessages += Text == "Die Beitragssätze ließen sich nicht einlesen!";
        return true;
    };

    std::optional<EInOutError> Raised;
    bool Fired = false;
    {
        std::optional<faults::TInjectedFault> Fault;
        if (In.Fault)
            Fault.emplace(*In.Fault);
        try {
            ExportMemberFile(Options, AnswerYes);
        } catch (const EInOutError& Error) {
            Raised = Error;
        }
        Fired = Fault && Fault->Fired();
    }

    // Nothing an export does may touch its inputs or keep a file open.
    std::string Bytes;
    FUZZ_CHECK(fuzz::ReadFile(Files.Source, Bytes) && Bytes == In.Members);
    if (In.BesideRates)
        FUZZ_CHECK(fuzz::ReadFile(Files.Rates, Bytes) &&
                   Bytes == (In.NamedRates ? std::string_view(OtherRates) : In.Rates));
    if (In.NamedRates && In.HasRates)
        FUZZ_CHECK(fuzz::ReadFile(Files.Named, Bytes) && Bytes == In.Rates);
    FUZZ_CHECK(fuzz::OpenHandleCount() == 0);

    // Whatever the fault: the target is as it was, or holds whole lines of
    // the export from its start, on the rates of the file or the fallback.
    std::optional<std::string> Written;
    if (fuzz::ReadFile(Files.Target, Bytes))
        Written = Bytes;
    if (!Written || (In.TargetExists && *Written == OldTarget)) {
        FUZZ_CHECK(Written.has_value() == In.TargetExists);
    } else {
        FUZZ_CHECK(!RefusedSeparator(In));
        bool WholeLines = Written->empty();
        for (const bool FromFile : {false, true}) {
            if (FromFile && In.Rates.size() < RateTableSize)
                break;
            std::vector<std::size_t> Ends;
            const std::string Text =
                ExpectedText(In, FromFile ? fuzz::RatesFromBytes(In.Rates) : fuzz::FallbackRates(),
                             In.Members.size(), &Ends);
            // A byte order mark with nothing behind it goes out only at
            // the end of a whole export.
            WholeLines = WholeLines || *Written == Text ||
                         (std::find(Ends.begin(), Ends.end(), Written->size()) != Ends.end() &&
                          Text.compare(0, Written->size(), *Written) == 0);
        }
        FUZZ_CHECK(WholeLines);
    }

    // And exactly what this input and this fault give.
    const TOutcome Expected = TExportModel(In, Files).Run();
    FUZZ_CHECK(Fired == Expected.Fired);
    FUZZ_CHECK(Written == Expected.Target);
    FUZZ_CHECK(RateMessages == Expected.RateMessages);
    FUZZ_CHECK(Raised.has_value() == Expected.Raised.has_value());
    if (Raised) {
        FUZZ_CHECK(Raised->ErrorCode() == *Expected.Raised);
        FUZZ_CHECK(Raised->Role() == Expected.Role && Raised->FileName() == Expected.FileName);
        FUZZ_CHECK(Expected.Text.empty() || Expected.Text == Raised->what());
    }
    return 0;
}
