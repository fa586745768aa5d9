// The member file reader and the whole export on hostile bytes, with at most
// one injected file failure. Input: four bytes of options, two bytes giving
// the rate file's length (little-endian), the rate file, then the member file.
//
// Byte 0: bit 0 .MGB, 1 header, 2 rate name, 3 rate amount, 4 paid, 5 a rate
//         file exists, 6 it is named in lower case, 7 the target exists already
// Byte 1: the separator
// Byte 2: bit 7 arms a failure; bits 0-2 the operation, bits 3-4 the file
//         (0 rate file, 1 member file, 2 target, 3 member file)
// Byte 3: bits 0-3 the call number less one, bits 4-6 the error, bit 7 no
//         separator given
//
// Every outcome must hold: the member and rate file unchanged, no descriptor
// left open, and the target exactly what the members give (or its beginning,
// after a failure). Any EInOutError is an acceptable outcome; which one is
// checked where it follows from the input.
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

namespace {

using faults::TOperation;

struct TInput {
    bool Mgb, Header, RateName, RateAmount, Paid, HasRates, LowerCaseRates, TargetExists;
    std::optional<char> Separator;
    std::optional<faults::TFault> Fault;
    std::string_view Rates, Members;
};

constexpr int Errors[] = {EIO, ENOSPC, EACCES, EINTR, EMFILE, EROFS, EFBIG, ENOENT};

std::optional<TInput> Decode(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 6)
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
    In.LowerCaseRates = In.LowerCaseRates && In.HasRates;
    if (Data[2] & 0x80) {
        const std::string Suffixes[] = {In.LowerCaseRates ? ".btr" : ".BTR",
                                        In.Mgb ? ".MGB" : ".MGL", ".TXT", In.Mgb ? ".MGB" : ".MGL"};
        In.Fault =
            faults::TFault{static_cast<TOperation>(Data[2] & 7), Suffixes[(Data[2] >> 3) & 3],
                           (Data[3] & 15) + 1, Errors[(Data[3] >> 4) & 7]};
    }
    const std::size_t RateSize = std::min<std::size_t>(Data[4] | (Data[5] << 8), Size - 6);
    const auto* Rest = reinterpret_cast<const char*>(Data + 6);
    In.Rates = std::string_view(Rest, RateSize);
    In.Members = std::string_view(Rest + RateSize, Size - 6 - RateSize);
    return In;
}

// The target an export of these members must write, built field by field.
std::string ExpectedText(const TInput& In, const fuzz::TRateModel& Rates) {
    const char S = *In.Separator;
    const bool RateName = In.Mgb && In.RateName, RateAmount = In.Mgb && In.RateAmount;
    std::string Text;
    if (In.Header) {
        Text += "Nachname";
        for (const char* Name : {"Vorname", "Free1", "Free2", "Free3", "Free4", "Free5"})
            (Text += S) += Name;
        if (RateName)
            (Text += S) += "Beitragssatz (Bezeichnung)";
        if (RateAmount)
            (Text += S) += "Beitragssatz (Betrag)";
        if (In.Paid)
            (Text += S) += "Bezahlt";
        Text += "\r\n";
    }
    const std::size_t RecordSize = RecordSizeOf(In.Mgb ? mfMGB : mfMGL);
    for (std::size_t Start = 0; Start + RecordSize <= In.Members.size(); Start += RecordSize) {
        const auto* Record = reinterpret_cast<const unsigned char*>(In.Members.data() + Start);
        for (const mgxtest::TTextField& Field : mgxtest::MemberTextFields) {
            if (Field.Offset > 0)
                Text += S;
            const std::size_t Length = std::min<std::size_t>(Record[Field.Offset], Field.Capacity);
            Text.append(reinterpret_cast<const char*>(Record + Field.Offset + 1), Length);
        }
        const unsigned Index = In.Mgb ? Record[TMemberRecordMGB::BeitragssatzOffset] : 0;
        const bool InTable = Index < RateCount;
        if (RateName)
            (Text += S) += InTable ? Rates.Bezeichnung[Index] : "Lesefehler!";
        if (RateAmount)
            (Text += S) += fuzz::AmountText(InTable ? Rates.Betrag[Index] : 0);
        if (In.Paid)
            (Text += S) += Record[TMemberRecordMGL::BezahltOffset] != 0 ? 'X' : ' ';
        Text += "\r\n";
    }
    return Text;
}

bool IsOneOf(TOperation Operation, std::initializer_list<TOperation> Operations) {
    return std::find(Operations.begin(), Operations.end(), Operation) != Operations.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const auto Decoded = Decode(Data, Size);
    if (!Decoded)
        return 0;
    const TInput& In = *Decoded;
    const std::string Folder = fuzz::ScratchFolder();
    const std::string Source = Folder + (In.Mgb ? "/M.MGB" : "/M.MGL");
    const std::string RateFile = Folder + (In.LowerCaseRates ? "/m.btr" : "/M.BTR");
    const std::string Target = Folder + "/M.TXT";
    const std::string OldTarget = "ALT\r\n";
    const std::size_t RecordSize = RecordSizeOf(In.Mgb ? mfMGB : mfMGL);
    fuzz::EmptyScratchFolder();

    fuzz::WriteFile(Source, In.Members);
    if (In.HasRates)
        fuzz::WriteFile(RateFile, In.Rates);
    if (In.TargetExists)
        fuzz::WriteFile(Target, OldTarget);

    TExportOptions Options;
    Options.SourceFileName = Source;
    Options.TargetFileName = Target;
    Options.Separator = In.Separator ? Cp1252ToUtf8(std::string(1, *In.Separator)) : "";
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

    std::optional<int> Raised;
    bool Fired = false;
    {
        std::optional<faults::TInjectedFault> Fault;
        if (In.Fault)
            Fault.emplace(*In.Fault);
        try {
            ExportMemberFile(Options, AnswerYes);
        } catch (const EInOutError& Error) {
            Raised = Error.ErrorCode();
        }
        Fired = Fault && Fault->Fired();
    }

    // Nothing an export does may touch its inputs or keep a file open.
    std::string Bytes;
    FUZZ_CHECK(fuzz::ReadFile(Source, Bytes) && Bytes == In.Members);
    if (In.HasRates)
        FUZZ_CHECK(fuzz::ReadFile(RateFile, Bytes) && Bytes == In.Rates);
    FUZZ_CHECK(fuzz::OpenHandleCount() == 0);

    std::string Written;
    const bool TargetThere = fuzz::ReadFile(Target, Written);

    if (!In.Separator) {
        // Refused before anything is opened or created.
        FUZZ_CHECK(!Raised && RateMessages == 0 && TargetThere == In.TargetExists);
        FUZZ_CHECK(!TargetThere || Written == OldTarget);
        return 0;
    }
    const TOperation Operation = In.Fault ? In.Fault->Operation : TOperation::Open;
    const bool RateFault = Fired && In.Fault->FileSuffix == (In.LowerCaseRates ? ".btr" : ".BTR");
    const bool Retried = Fired && In.Fault->Errno == EINTR &&
                         IsOneOf(Operation, {TOperation::Read, TOperation::Write});
    // A failed status query only changes what a check believes exists.
    if (Fired && !Retried && Operation == TOperation::PathStatus)
        return 0;
    const bool Effective = Fired && !Retried && !RateFault;
    const bool Ragged = In.Members.size() % RecordSize != 0;
    const bool RatesFallBack =
        RateFault && !Retried ? true : !In.HasRates || In.Rates.size() < RateTableSize;

    if (Effective) {
        // The injected failure is the one reported, unless the ragged end of
        // the member file was reached first and the failure hit the cleanup.
        FUZZ_CHECK(Raised &&
                   (*Raised == In.Fault->Errno || (Ragged && *Raised == ioReadBeyondEnd)));
    } else {
        FUZZ_CHECK(Raised == (Ragged ? std::optional<int>(ioReadBeyondEnd) : std::nullopt));
        if (In.Mgb)
            FUZZ_CHECK(RateMessages == (In.HasRates && RatesFallBack ? 1 : 0));
    }

    const std::string Expected =
        ExpectedText(In, RatesFallBack ? fuzz::FallbackRates() : fuzz::RatesFromBytes(In.Rates));
    if (Effective) {
        // Whatever reached the target is the beginning of the export; a
        // failure before the target was emptied leaves it as it was.
        FUZZ_CHECK(!TargetThere ||
                   Written.compare(0, std::string::npos, Expected, 0, Written.size()) == 0 ||
                   (In.TargetExists && Written == OldTarget));
    } else {
        FUZZ_CHECK(TargetThere && Written == Expected);
    }
    return 0;
}
