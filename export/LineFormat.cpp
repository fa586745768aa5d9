#include "LineFormat.h"

#include "Cp1252.h"
#include "FileExists.h"
#include "Separator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

bool CheckLineFormat(const TExportOptions& Options, MemberFormat Format,
                     const TShowMessageBox& ShowMessageBox) {
    // CR and LF as the separator part every line, whatever its fields hold;
    // the quote only where quoting sets a field's bytes apart from the
    // line's (the plain lines count the members a reader misreads instead).
    if (const auto Fault = SeparatorBreaksLines(Options.Separator, Options.Csv)) {
        ShowMessageBox(*Fault + " Bitte geben Sie ein anderes Trennzeichen an!", "Fehler",
                       TMessageBoxStyle::mbError);
        return false;
    }
    // The user named this rate file: exporting every rate as "Lesefehler!"
    // because of a typing error would only be noticed in the spreadsheet.
    if (Format == mfMGB && !Options.RateFileName.empty() &&
        !NamedFileExists(Options.RateFileName, TFileRole::frRate)) {
        ShowMessageBox("Die angegebene Beitragssatzdatei existiert nicht!", "Fehler!",
                       TMessageBoxStyle::mbWarning);
        return false;
    }
    return true;
}

namespace {

// What a byte of a text is to a reader of the line, one bit each: its byte
// class.
using TByteClasses = std::uint16_t;
enum : TByteClasses {
    bcSeparator = 1,  // the separator: a reader splits the field there
    bcLineBreak = 2,  // CR or LF: a reader ends the line there
    bcQuote = 4,      // a quote in a quoted field: doubled
    bcNonAscii = 8,   // from 0x80 on: two or three bytes in UTF-8
    bcFreeFirst = 16, // the first of FreeCandidates; the others follow it
};
// The bytes that need escaping: in quoted lines the field is enclosed in
// quotes; plain lines are left as they are and the member counted.
constexpr TByteClasses bcSplits = bcSeparator | bcLineBreak;
constexpr TByteClasses bcNeedsEscaping = bcSplits | bcQuote;
// The separators a warning may suggest, in the order it tries them.
constexpr std::array<char, 5> FreeCandidates = {';', '|', '\t', '#', '~'};
static_assert(bcFreeFirst << (FreeCandidates.size() - 1) <= 0xFFFF, "one bit each");

// What one Windows-1252 byte of a text becomes in the line: its bytes in the
// target's encoding (a quote doubled when fields are quoted), and its class.
struct TByteCode {
    std::array<char, 4> Bytes{};
    std::uint8_t Length = 0;
    TByteClasses Class = 0;
};

// One byte of a text becomes at most three in UTF-8; a doubled quote takes
// two. A text is copied eight bytes at a time, so up to seven bytes are read
// beyond its end and written beyond its field.
constexpr std::size_t LongestByte = 3, Overrun = 7;
constexpr std::size_t LongestAmount = sizeof("655,35") - 1; // FormatRateAmount(65535)
constexpr std::size_t LongestSeparator = 4, PaidMark = 1, Quotes = 2;

// A copy of Text for TLineCoder::Put, which reads past a text's end.
std::string WithRoomBehind(std::string_view Text) {
    return std::string(Text) + std::string(Overrun, '\0');
}

// The end of a member's line, from the rate label on: the same few texts
// for every member, so each combination of rate and paid mark is put once
// per export and then copied whole.
struct TLineEnd {
    static constexpr std::size_t Longest =
        3 * LongestSeparator + TRateEntry::TLabel::Capacity * LongestByte + LongestAmount +
        PaidMark + 3 * Quotes + sizeof("\r\n") - 1 + Overrun;
    std::array<char, Longest> Bytes{};
    std::size_t Length = 0;
    TByteClasses Classes = 0; // of all its fields
};

class TLineCoder {
public:
    explicit TLineCoder(const TExportOptions& Options)
        : FQuoted(Options.Csv),
          FCoded(static_cast<TByteClasses>(
              bcNeedsEscaping | (Options.Encoding == TTextEncoding::teUtf8 ? bcNonAscii : 0))) {
        const bool Utf8 = Options.Encoding == TTextEncoding::teUtf8;
        // The checks let through only a separator the target can hold; in a
        // UTF-8 target it may have no Windows-1252 byte, and then no text
        // can hold it.
        const std::optional<std::string> InTexts = Utf8ToCp1252(Options.Separator);
        const std::string Separator = Utf8 ? Options.Separator : InTexts.value_or("");
        FSeparatorLength = Separator.copy(FSeparator.data(), FSeparator.size());
        for (std::size_t B = 0; B < FCodes.size(); ++B) {
            const std::string Byte(1, static_cast<char>(B));
            std::string Text = Utf8 ? Cp1252ToUtf8(Byte) : Byte;
            TByteCode& Code = FCodes[B];
            Code.Class = static_cast<TByteClasses>(
                (Byte == "\r" || Byte == "\n" ? bcLineBreak : 0) |
                (InTexts && Byte == *InTexts ? bcSeparator : 0) | (B >= 0x80 ? bcNonAscii : 0));
            for (std::size_t I = 0; I < FreeCandidates.size(); ++I)
                if (Byte[0] == FreeCandidates[I])
                    Code.Class |= static_cast<TByteClasses>(bcFreeFirst << I);
            if (FQuoted && Byte == "\"") {
                Text += Text;
                Code.Class |= bcQuote;
            }
            Code.Length = static_cast<std::uint8_t>(Text.copy(Code.Bytes.data(), LongestByte));
        }
    }

    bool Quoted() const noexcept { return FQuoted; }

    // Puts Text, enclosed in quotes when it needs escaping, and adds the
    // classes of its bytes to Classes. Text may be read up to Overrun bytes
    // beyond its end, and as many may be written beyond the field's end.
    char* Put(char* Out, std::string_view Text, TByteClasses& Classes) const noexcept {
        const TByteClasses Field = CopyAndClass(Out, Text);
        Classes |= Field;
        // Most texts are their own bytes in the line: copying them eight
        // bytes at a time while their classes are looked up takes a fifth
        // off a plain export of 100,000 members, against putting every byte
        // by its code.
        return Field & FCoded ? PutCoded(Out, Text, Field) : Out + Text.size();
    }

    char* PutSeparator(char* Out) const noexcept {
        std::memcpy(Out, FSeparator.data(), FSeparator.size());
        return Out + FSeparatorLength;
    }

    char* Put(char* Out, const TLineEnd& End, TByteClasses& Classes) const noexcept {
        Classes |= End.Classes;
        std::memcpy(Out, End.Bytes.data(), End.Bytes.size());
        return Out + End.Length;
    }

    // Each field of Fields after a separator, then CR LF.
    TLineEnd LineEnd(std::span<const std::string_view> Fields) const {
        TLineEnd Result;
        char* Out = Result.Bytes.data();
        for (const std::string_view Field : Fields) {
            const std::string Text = WithRoomBehind(Field);
            Out = Put(PutSeparator(Out), {Text.data(), Field.size()}, Result.Classes);
        }
        Out = std::copy_n("\r\n", 2, Out);
        Result.Length = static_cast<std::size_t>(Out - Result.Bytes.data());
        return Result;
    }

private:
    // Puts every byte of Text by its code, and encloses the field when it
    // needs escaping.
    char* PutCoded(char* Out, std::string_view Text, TByteClasses Field) const noexcept;

    // Copies Text to Out and answers the classes of its bytes, eight at a
    // time: the number of steps seldom differs between the texts of one
    // column, so where the loop ends is foreseen; the last step looks at
    // the text's last byte again in place of those beyond it.
    TByteClasses CopyAndClass(char* Out, std::string_view Text) const noexcept {
        const auto* const Bytes = reinterpret_cast<const unsigned char*>(Text.data());
        const std::size_t Size = Text.size(), Last = Size - 1;
        const auto Of = [&](std::size_t I) { return FCodes[Bytes[I]].Class; };
        const auto OfLast = [&](std::size_t I) { return Of(std::min(I, Last)); };
        TByteClasses Classes = 0;
        std::size_t I = 0;
        for (; I + 8 <= Size; I += 8) {
            std::memcpy(Out + I, Bytes + I, 8);
            Classes |= Of(I) | Of(I + 1) | Of(I + 2) | Of(I + 3) | Of(I + 4) | Of(I + 5) |
                       Of(I + 6) | Of(I + 7);
        }
        if (I < Size) {
            std::memcpy(Out + I, Bytes + I, 8);
            Classes |= OfLast(I) | OfLast(I + 1) | OfLast(I + 2) | OfLast(I + 3) | OfLast(I + 4) |
                       OfLast(I + 5) | OfLast(I + 6);
        }
        return Classes;
    }

    // Only a field that needs escaping: moved over by one to make room for
    // the opening quote. Plain lines stay as they are.
    char* Enclose(char* Start, char* End) const noexcept {
        if (!FQuoted)
            return End;
        std::memmove(Start + 1, Start, static_cast<std::size_t>(End - Start));
        *Start = '"';
        End[1] = '"';
        return End + 2;
    }

    bool FQuoted;
    // The classes of the bytes whose code is more than the byte itself,
    // and of those that need escaping.
    TByteClasses FCoded;
    std::array<TByteCode, 256> FCodes{};
    std::array<char, 4> FSeparator{};
    std::size_t FSeparatorLength = 0;
};

char* TLineCoder::PutCoded(char* Out, std::string_view Text, TByteClasses Field) const noexcept {
    char* const Start = Out;
    for (const char C : Text) {
        const TByteCode& Code = FCodes[static_cast<unsigned char>(C)];
        std::memcpy(Out, Code.Bytes.data(), Code.Bytes.size());
        Out += Code.Length;
    }
    return Field & bcNeedsEscaping ? Enclose(Start, Out) : Out;
}

// What a line holds at most: the seven texts of a record, each byte at its
// longest and each field quoted, their separators, what the last text's copy
// writes beyond it, and the line's end copied whole.
using TName = TMemberRecordMGL::TName;
using TFree = TMemberRecordMGL::TFree;
constexpr std::size_t MemberTextStorage = 2 * TName::Capacity + 5 * TFree::Capacity;
// A text field added to the record has its storage counted here or this
// fires: every byte of a record but the length bytes and Bezahlt is storage.
static_assert(MemberTextStorage == TMemberRecordMGL::RecordSize - TMemberRecordMGL::TextCount -
                                       sizeof(TMemberRecordMGL::Bezahlt),
              "a text column of the record is missing from the longest line");
constexpr std::size_t LongestLine = MemberTextStorage * LongestByte + TextColumnCount * Quotes +
                                    (TextColumnCount - 1) * LongestSeparator + Overrun +
                                    TLineEnd::Longest;
// A line that fits the writer's slack never makes its buffer grow.
static_assert(LongestLine <= TTextFileWriter::Slack);
// The last text of a record is read up to Overrun bytes beyond its end.
static_assert(TMemberRecordMGL::Free5Offset + 1 + TFree::Capacity + Overrun <=
                  TMemberRecordMGL::RecordSize + TMemberFileReader::ReadAhead,
              "a text's copy stays within the reader's block");

// The header line without its line end: the column names of the columns
// present, parted and coded like any line.
std::string HeaderLine(const TLineCoder& Coder, const TColumns& Columns) {
    const std::vector<std::string_view> Names = ColumnNames(Columns);
    std::string Line(LongestLine, '\0');
    char* Out = Line.data();
    TByteClasses Ignored = 0;
    for (std::size_t I = 0; I < Names.size(); ++I) {
        if (I > 0)
            Out = Coder.PutSeparator(Out);
        const std::string Name = WithRoomBehind(Names[I]);
        Out = Coder.Put(Out, {Name.data(), Names[I].size()}, Ignored);
    }
    Line.resize(static_cast<std::size_t>(Out - Line.data()));
    return Line;
}

// The line ends of every rate and paid mark: index 2 * Rate + Paid, where
// Rate RateCount stands for every Beitragssatz beyond the table. An .MGL
// line's end depends on the paid mark only.
class TLineEnds {
public:
    TLineEnds(const TLineCoder& Coder, MemberFormat Format, const TColumns& Columns,
              const TRateTable& Rates)
        : FWithRates(Format == mfMGB) {
        for (std::size_t Rate = 0; Rate <= (FWithRates ? RateCount : 0); ++Rate)
            for (const bool Paid : {false, true}) {
                const TRateEntry& Entry = RateFor(Rates, static_cast<std::uint8_t>(Rate));
                const std::string Label(Entry.Bezeichnung.Text());
                const std::string Amount = FormatRateAmount(Entry.Betrag);
                std::vector<std::string_view> Fields;
                if (FWithRates && Columns.RateName)
                    Fields.push_back(Label);
                if (FWithRates && Columns.RateAmount)
                    Fields.push_back(Amount);
                if (Columns.Paid)
                    Fields.push_back(Paid ? "X" : " ");
                FEnds[2 * Rate + Paid] = Coder.LineEnd(Fields);
            }
    }

    // The end of the line of the member whose record lies at Member.
    const TLineEnd& Of(const unsigned char* Member) const noexcept {
        const std::size_t Rate =
            FWithRates
                ? std::min<std::size_t>(Member[TMemberRecordMGB::BeitragssatzOffset], RateCount)
                : 0;
        return FEnds[2 * Rate + (Member[TMemberRecordMGL::BezahltOffset] != 0)];
    }

private:
    bool FWithRates;
    std::array<TLineEnd, 2 * (RateCount + 1)> FEnds;
};

// The report's word on the fields, from the classes Seen of every field.
void Suggest(TByteClasses Seen, TExportReport& Report) {
    Report.SeparatorInField = (Seen & bcSeparator) != 0;
    Report.LineBreakInField = (Seen & bcLineBreak) != 0;
    Report.SuggestedSeparator.reset();
    if (!Report.SeparatorInField)
        return;
    for (std::size_t I = 0; I < FreeCandidates.size(); ++I)
        if (!(Seen & static_cast<TByteClasses>(bcFreeFirst << I))) {
            Report.SuggestedSeparator = FreeCandidates[I];
            return;
        }
}

} // namespace

struct TMemberLines::TParts {
    MemberFormat Format;
    TLineCoder Coder;
    TLineEnds Ends;
    std::string Lead;   // the byte order mark, when asked for
    std::string Header; // without its line end; empty when not asked for
    bool WithHeader;
    bool UnpaidOnly;

    TParts(const TExportOptions& Options, MemberFormat Format, const TColumns& Columns,
           const TRateTable& Rates)
        : Format(Format), Coder(Options), Ends(Coder, Format, Columns, Rates),
          Lead(Options.Encoding == TTextEncoding::teUtf8 && Options.ByteOrderMark ? "\xEF\xBB\xBF"
                                                                                  : ""),
          Header(Columns.FieldNames ? HeaderLine(Coder, Columns) : ""),
          WithHeader(Columns.FieldNames), UnpaidOnly(Columns.UnpaidOnly) {}
};

TMemberLines::TMemberLines(const TExportOptions& Options, MemberFormat Format,
                           const TColumns& Columns, const TRateTable& Rates)
    : FParts(std::make_unique<const TParts>(Options, Format, Columns, Rates)) {}

TMemberLines::~TMemberLines() = default;

void TMemberLines::Write(TMemberFileReader& Source, TTextFileWriter& Target,
                         TExportReport* Report) const {
    const TParts& P = *FParts;
    if (!P.Lead.empty())
        Target.Write(P.Lead);
    // The header is no record boundary: a cancel is asked for before each
    // member's line only, so it is written without Reserve.
    if (P.WithHeader) {
        Target.Write(P.Header);
        Target.EndLine();
    }
    // Quoted, no reader takes a field apart.
    const TByteClasses Misreads = P.Coder.Quoted() ? 0 : bcSplits;
    TByteClasses Seen = 0;
    while (!Source.AtEnd()) {
        const unsigned char* const Member = Source.ReadRecordInPlace(P.Format);
        if (P.UnpaidOnly && Member[TMemberRecordMGL::BezahltOffset] != 0)
            continue;
        TByteClasses Classes = 0;
        char* Out = Target.Reserve(LongestLine);
        bool First = true;
        for (const std::string_view Text : TextsIn(Member)) {
            if (!First)
                Out = P.Coder.PutSeparator(Out);
            First = false;
            Out = P.Coder.Put(Out, Text, Classes);
        }
        Out = P.Coder.Put(Out, P.Ends.Of(Member), Classes);
        Target.Commit(Out);
        Seen |= Classes;
        // The one place where members and misread members are counted.
        if (Report) {
            ++Report->MembersExported;
            Report->MembersMisread += (Classes & Misreads) != 0;
        }
    }
    if (Report && Report->MembersMisread != 0)
        Suggest(Seen, *Report);
}
