#include "LineFormat.h"

#include "ByteBlocks.h"
#include "Cp1252.h"
#include "FileExists.h"
#include "RecordBits.h"
#include "Separator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

// What a byte of a field is to a reader of the line, one bit each.
enum : std::uint8_t {
    bfSeparator = 1, // the separator: a reader splits the field there
    bfLineBreak = 2, // CR or LF: a reader ends the line there
    bfQuote = 4,     // a quote in a quoted field: doubled
    bfFreeFirst = 8, // the first of FreeCandidates; the others follow it
};
constexpr std::uint8_t bfSplits = bfSeparator | bfLineBreak;
// The separators a warning may suggest, in the order it tries them.
constexpr std::array<char, 5> FreeCandidates = {';', '|', '\t', '#', '~'};
static_assert(bfFreeFirst << (FreeCandidates.size() - 1) <= 0x80, "one bit each");

// What one Windows-1252 byte of a text becomes in the line: its bytes in the
// target's encoding (a quote doubled when fields are quoted), and what it is
// to a reader. Eight bytes, so that an index is one shift.
struct alignas(8) TByteCode {
    std::array<char, 4> Bytes{};
    std::uint8_t Length = 0;
    std::uint8_t Flags = 0;
};

// The end of a member's line, from the rate label on: the same few texts
// for every member, so each combination of rate and paid mark is formatted
// once per export and then copied whole.
struct TLineEnd {
    std::string Bytes; // at least CopiedAtOnce long, padded behind the line end
    std::size_t Length = 0;
    std::uint8_t Flags = 0; // of all its fields
};

class TLineCoder {
public:
    // One byte becomes at most three in UTF-8; a doubled quote takes two.
    static constexpr std::size_t LongestByte = 3;
    // Put for a member's text writes up to this many bytes beyond its end.
    static constexpr std::size_t Overrun = WideRunsBeyond;
    // Most line ends are shorter; they take one fixed-size copy.
    static constexpr std::size_t CopiedAtOnce = 32;

    explicit TLineCoder(const TExportOptions& Options)
        : FQuoted(Options.Csv), FUtf8(Options.Encoding == TTextEncoding::teUtf8) {
        // The checks let through only a separator the target can hold; in a
        // UTF-8 target it may have no Windows-1252 byte, and then no text
        // can hold it.
        const std::optional<std::string> InTexts = Utf8ToCp1252(Options.Separator);
        const std::string Written = FUtf8 ? Options.Separator : InTexts.value_or("");
        FSeparatorLength = Written.copy(FSeparator.data(), FSeparator.size());
        // The free separator a warning would suggest first: the first of
        // FreeCandidates that is not the separator.
        FFirstFree = *std::find_if(FreeCandidates.begin(), FreeCandidates.end(),
                                   [&](char C) { return !InTexts || (*InTexts)[0] != C; });
        for (std::size_t B = 0; B < FCodes.size(); ++B) {
            const std::string Byte(1, static_cast<char>(B));
            std::string Text = FUtf8 ? Cp1252ToUtf8(Byte) : Byte;
            TByteCode& Code = FCodes[B];
            Code.Flags = (Byte == "\r" || Byte == "\n" ? bfLineBreak : 0) |
                         (InTexts && Byte == *InTexts ? bfSeparator : 0);
            for (std::size_t I = 0; I < FreeCandidates.size(); ++I)
                if (Byte[0] == FreeCandidates[I])
                    Code.Flags |= static_cast<std::uint8_t>(bfFreeFirst << I);
            if (FQuoted && Byte == "\"") {
                Text += Text;
                Code.Flags |= bfQuote;
            }
            Code.Length = static_cast<std::uint8_t>(Text.copy(Code.Bytes.data(), LongestByte));
        }
        // The bytes that need more than a copy, found with one comparison
        // besides the separator's: flipping bit 1 moves the quote (0x22) to
        // 0x20 and keeps the control bytes below it. In Windows-1252 flipping
        // bit 7 as well moves the wide bytes up out of the way and the others
        // down. In UTF-8 the bytes from 0xA0 on become two bytes each,
        // computed, and only 0x80 to 0x9F need the table: with bit 7 dropped
        // they fall below 0x21 with the control bytes (and with them 0xA2,
        // which the table puts as well). Every byte a reader splits at is
        // among these or is the separator.
        FMarks.Flip = static_cast<signed char>(FUtf8 ? 0x02 : 0x82);
        FMarks.Keep = static_cast<signed char>(FUtf8 ? 0x7F : 0xFF);
        FMarks.Below = static_cast<signed char>(FUtf8 ? 0x21 : 0x21 - 0x80);
        // A separator without a Windows-1252 byte is in no text; CR stands
        // in for it, a byte that is looked at anyway.
        FMarks.Separator = static_cast<signed char>(InTexts ? (*InTexts)[0] : '\r');
        // A text with the first free separator takes the byte-by-byte road
        // too, which notes it, so that a warning knows without a second
        // look whether it is free; quoted lines need no warning.
        FMarks.FirstFree = static_cast<signed char>(FQuoted ? '\r' : FFirstFree);
    }

    bool Quoted() const noexcept { return FQuoted; }
    bool Utf8() const noexcept { return FUtf8; }

    // The candidates whose absence from every field the lines' flags prove:
    // the first free one, which every text that holds it puts byte by byte,
    // and the tab, a control byte that always goes that road. The others
    // are only noted where a text takes that road for another reason.
    std::uint8_t FreeKnown() const noexcept {
#ifdef MGX_BYTE_BLOCKS
        return FlagsOf(std::string_view(&FFirstFree, 1)) | FlagsOf("\t");
#else
        return static_cast<std::uint8_t>(~(bfFreeFirst - 1));
#endif
    }

    // What the bytes of a field are to a reader, all together.
    std::uint8_t FlagsOf(std::string_view Text) const noexcept {
        std::uint8_t Flags = 0;
        for (const char C : Text)
            Flags |= FCodes[static_cast<unsigned char>(C)].Flags;
        return Flags;
    }

    // Puts Text, quoted when it must be, and adds what its bytes are to a
    // reader to Flags. Writes up to three bytes beyond the field's end.
    char* Put(char* Out, std::string_view Text, std::uint8_t& Flags) const noexcept {
        char* const Start = Out;
        std::uint8_t Field = 0;
        Out = PutBytes(Out, Text.data(), Text.size(), Field);
        Flags |= Field;
        return Field & (bfSplits | bfQuote) ? Enclose(Start, Out) : Out;
    }

    // Which bytes of a text its careful road must look at (see Put).
    const TLineMarks& Marks() const noexcept {
        return FMarks;
    }

    // Puts a member's text, which seldom holds a byte a reader splits at,
    // but in UTF-8 often an umlaut or two. The text lies at Offset in
    // Record as the record holds it, its length byte and N bytes of
    // storage, read in place with the reader's ReadAhead behind it; Bits
    // are the record's. A text without marked bytes is copied whole, in
    // UTF-8 run by run between its wide bytes (PutWideRuns). Only a text
    // with a control byte, a quote, the separator, the first free separator
    // or, in UTF-8, a byte from 0x80 to 0x9F is coded byte by byte, which
    // also finds out what it is to a reader. Writes up to Overrun bytes
    // beyond the text's end.
    template <std::size_t Offset, std::size_t N, bool WidePass, bool Utf8>
    MGX_INLINE char* Put(char* Out, const unsigned char* Record, const TRecordBits& Bits,
                         std::uint8_t& Flags) const noexcept {
        static_assert(N >= 16 && N <= 32, "one copy covers the storage");
        static_assert(WideRunCopy <= Overrun && WideRunCopy <= TMemberFileReader::ReadAhead,
                      "a run's piece lies in the reader's block and the line's room");
        const char* const Storage = reinterpret_cast<const char*>(Record + Offset + 1);
        const std::size_t Size = std::min<std::size_t>(Record[Offset], N);
        const std::uint32_t InText = (std::uint32_t{1} << Size) - 1;
        [[maybe_unused]] const std::uint32_t Marked = BitsFrom<Offset + 1>(Bits.Rare) & InText;
#ifdef MGX_BYTE_BLOCKS
        if (Marked == 0) {
            if constexpr (Utf8)
                return PutWideRuns<WidePass>(Out, Storage, Size,
                                             BitsFrom<Offset + 1>(Bits.Wide) & InText);
            // In Windows-1252 a wide byte is copied like any other.
            std::memcpy(Out, Storage, WideRunCopy);
            return Out + Size;
        }
#endif
        char* const Start = Out;
        std::uint8_t TextFlags = 0;
        Out = PutBytes(Out, Storage, Size, TextFlags);
        Flags |= TextFlags;
        return TextFlags & (bfSplits | bfQuote) ? Enclose(Start, Out) : Out;
    }

    char* PutSeparator(char* Out) const noexcept {
        std::memcpy(Out, FSeparator.data(), FSeparator.size());
        return Out + FSeparatorLength;
    }

    // A line end is copied with CopiedAtOnce bytes at least, so it may write
    // that many bytes beyond its end.
    char* Put(char* Out, const TLineEnd& End, std::uint8_t& Flags) const noexcept {
        std::memcpy(Out, End.Bytes.data(), CopiedAtOnce);
        if (End.Length > CopiedAtOnce)
            std::memcpy(Out + CopiedAtOnce, End.Bytes.data() + CopiedAtOnce,
                        End.Length - CopiedAtOnce);
        Flags |= End.Flags;
        return Out + End.Length;
    }

    // Each field of Fields after a separator, then CR LF.
    TLineEnd LineEnd(std::span<const std::string_view> Fields) const {
        std::string Bytes;
        TLineEnd Result;
        for (const std::string_view Field : Fields) {
            const std::size_t Start = Bytes.size();
            Bytes.resize(Start + FSeparator.size() + Field.size() * LongestByte + 2 +
                         sizeof(TByteCode::Bytes));
            char* Out = PutSeparator(Bytes.data() + Start);
            Out = Put(Out, Field, Result.Flags);
            Bytes.resize(static_cast<std::size_t>(Out - Bytes.data()));
        }
        Bytes += "\r\n";
        Result.Length = Bytes.size();
        Bytes.resize(std::max(Bytes.size(), CopiedAtOnce));
        Result.Bytes = std::move(Bytes);
        return Result;
    }

private:
    char* PutBytes(char* Out, const char* Text, std::size_t Count,
                   std::uint8_t& Flags) const noexcept {
        for (std::size_t I = 0; I < Count; ++I) {
            const TByteCode& Code = FCodes[static_cast<unsigned char>(Text[I])];
            std::memcpy(Out, Code.Bytes.data(), Code.Bytes.size());
            Out += Code.Length;
            Flags |= Code.Flags;
        }
        return Out;
    }

    // Only a field that holds a byte a reader splits at: rare, so moving it
    // over by one costs nothing worth measuring. Plain lines stay as they are.
    char* Enclose(char* Start, char* End) const noexcept {
        if (!FQuoted)
            return End;
        std::memmove(Start + 1, Start, static_cast<std::size_t>(End - Start));
        *Start = '"';
        End[1] = '"';
        return End + 2;
    }

    bool FQuoted;
    bool FUtf8;
    std::array<TByteCode, 256> FCodes{};
    std::array<char, 4> FSeparator{};
    std::size_t FSeparatorLength = 0;
    char FFirstFree = FreeCandidates[0];
    TLineMarks FMarks;
};

// What a line holds at most. Put copies a text's whole storage and more
// (Overrun), not just the characters that count, so the storage sizes bound
// the line, not the texts' lengths: seven texts and the rate label, each byte
// at its longest and each field quoted, the amount and the paid mark, the
// separators, CR LF, and what the last copy writes beyond the line's end.
template <typename TText> constexpr std::size_t StorageOf = TText::Capacity;
using TName = TMemberRecordMGL::TName;
using TFree = TMemberRecordMGL::TFree;
constexpr std::size_t MemberTextStorage = 2 * StorageOf<TName> + 5 * StorageOf<TFree>;
// A text field added to the record has its storage counted here or this
// fires: every byte of a record but the length bytes and Bezahlt is storage.
static_assert(MemberTextStorage == TMemberRecordMGL::RecordSize - TMemberRecordMGL::TextCount -
                                       sizeof(TMemberRecordMGL::Bezahlt),
              "a text column of the record is missing from the longest line");
constexpr std::size_t TextBytes = MemberTextStorage + StorageOf<TRateEntry::TLabel>;
constexpr std::size_t LineFields = TMemberRecordMGL::TextCount + 3; // rate name, amount, paid
constexpr std::size_t LongestAmount = sizeof("655,35") - 1;         // FormatRateAmount(65535)
constexpr std::size_t PaidMark = 1, LongestSeparator = 4, LineEnd = 2;
constexpr std::size_t LongestLine = TextBytes * TLineCoder::LongestByte + LongestAmount + PaidMark +
                                    LineFields * 2 /* quotes */ +
                                    (LineFields - 1) * LongestSeparator + LineEnd +
                                    std::max(TLineCoder::Overrun, TLineCoder::CopiedAtOnce);
// A line that fits the writer's slack never makes its buffer grow.
static_assert(LongestLine <= TTextFileWriter::Slack);

// The header line without its line end: the column names of the columns
// present, parted and coded like any line.
std::string HeaderLine(const TLineCoder& Coder, const TColumns& Columns) {
    const std::vector<std::string_view> Names = ColumnNames(Columns);
    std::string Line(LongestLine, '\0');
    char* Out = Line.data();
    std::uint8_t Ignored = 0;
    for (std::size_t I = 0; I < Names.size(); ++I) {
        if (I > 0)
            Out = Coder.PutSeparator(Out);
        Out = Coder.Put(Out, Names[I], Ignored);
    }
    Line.resize(static_cast<std::size_t>(Out - Line.data()));
    return Line;
}

// The line ends of every rate and paid mark: index 2 * Rate + Paid, where
// Rate RateCount stands for every Beitragssatz beyond the table. An .MGL
// line's end depends on the paid mark only.
struct TLineEnds {
    std::array<TLineEnd, 2 * (RateCount + 1)> Ends;

    TLineEnds(const TLineCoder& Coder, MemberFormat Format, const TColumns& Columns,
              const TRateTable& Rates) {
        const bool WithRates = Format == mfMGB;
        for (std::size_t Rate = 0; Rate <= (WithRates ? RateCount : 0); ++Rate)
            for (const bool Paid : {false, true}) {
                const TRateEntry& Entry = RateFor(Rates, static_cast<std::uint8_t>(Rate));
                const std::string Label(Entry.Bezeichnung.Text());
                const std::string Amount = FormatRateAmount(Entry.Betrag);
                std::string_view Fields[3];
                std::size_t Count = 0;
                if (WithRates && Columns.RateName)
                    Fields[Count++] = Label;
                if (WithRates && Columns.RateAmount)
                    Fields[Count++] = Amount;
                if (Columns.Paid)
                    Fields[Count++] = Paid ? "X" : " ";
                Ends[2 * Rate + Paid] = Coder.LineEnd({Fields, Count});
            }
    }

    template <typename TRecord> const TLineEnd& Of(const TRecord& Member) const noexcept {
        std::size_t Rate = 0;
        if constexpr (std::is_same_v<TRecord, TMemberRecordMGB>)
            Rate = std::min<std::size_t>(Member.Beitragssatz, RateCount);
        return Ends[2 * Rate + (Member.Bezahlt != 0)];
    }
    // The same for a record as it lies in the reader's block.
    template <typename TRecord> const TLineEnd& Of(const unsigned char* Member) const noexcept {
        std::size_t Rate = 0;
        if constexpr (std::is_same_v<TRecord, TMemberRecordMGB>)
            Rate = std::min<std::size_t>(Member[TRecord::BeitragssatzOffset], RateCount);
        return Ends[2 * Rate + (Member[TRecord::BezahltOffset] != 0)];
    }
};

// A member's texts in column order, parted by the separator. Unrolled, not
// looped over: each column keeps its own copy of the code (see MGX_INLINE).
template <typename TRecord, bool WidePass, bool Utf8, std::size_t... Column>
MGX_INLINE char* PutTexts(char* Out, const unsigned char* Member, const TRecordBits& Bits,
                          const TLineCoder& Coder, std::uint8_t& Flags,
                          std::index_sequence<Column...>) noexcept {
    constexpr std::size_t Offsets[] = {
        TRecord::NachnameOffset, TRecord::VornameOffset, TRecord::Free1Offset, TRecord::Free2Offset,
        TRecord::Free3Offset,    TRecord::Free4Offset,   TRecord::Free5Offset};
    static_assert(std::size(Offsets) == sizeof...(Column));
    constexpr auto Storage = [](std::size_t Text) {
        return Text < 2 ? TRecord::TName::Capacity : TRecord::TFree::Capacity;
    };
    ((Out = Coder.template Put<Offsets[Column], Storage(Column), WidePass, Utf8>(
          Column == 0 ? Out : Coder.PutSeparator(Out), Member, Bits, Flags)),
     ...);
    return Out;
}

// Writes the members' lines; answers what their fields were to a reader,
// all together.
template <typename TRecord, bool Wide, bool Utf8>
MGX_INLINE std::uint8_t WriteMembers(TMemberFileReader& Source, TTextFileWriter& Target,
                                     const TLineCoder& Coder, const TLineEnds& Ends,
                                     bool UnpaidOnly, TExportReport* Report) {
    static_assert(TRecord::Free5Offset + 1 + TRecord::TFree::Capacity + WideRunCopy <=
                      TRecord::RecordSize + TMemberFileReader::ReadAhead,
                  "a text's pieces stay within the reader's block");
    // Quoted, no reader takes a field apart.
    const std::uint8_t Misreads = Coder.Quoted() ? 0 : bfSplits;
    std::uint8_t Seen = 0;
    while (!Source.AtEnd()) {
        // The texts are put from where the record lies in the reader's
        // block: a copy of every record would be an export's fifth. The
        // whole record is looked at once, so no byte is looked at twice.
        const unsigned char* const Member = Source.ReadRecordInPlace(TRecord::Format);
        if (UnpaidOnly && Member[TRecord::BezahltOffset] != 0)
            continue;
        const TRecordBits Bits = RecordBitsOf<TRecord, Wide>(Member, Coder.Marks());
        std::uint8_t Flags = 0;
        char* Out =
            PutTexts<TRecord, Wide, Utf8>(Target.Reserve(LongestLine), Member, Bits, Coder, Flags,
                                          std::make_index_sequence<TRecord::TextCount>());
        Out = Coder.Put(Out, Ends.Of<TRecord>(Member), Flags);
        Target.Commit(Out);
        Seen |= Flags;
        // The one place where members and misread members are counted.
        if (Report) {
            ++Report->MembersExported;
            Report->MembersMisread += (Flags & Misreads) != 0;
        }
    }
    return Seen;
}

// Where the processor has AVX-512's byte instructions (HasWideBlocks), the
// lines are written by a loop that looks at a record 64 bytes at a time
// instead of 16, built as a whole for that processor.
template <typename TRecord, bool Utf8>
MGX_WIDE_PASS std::uint8_t WriteMembersWide(TMemberFileReader& Source, TTextFileWriter& Target,
                                            const TLineCoder& Coder, const TLineEnds& Ends,
                                            bool UnpaidOnly, TExportReport* Report) {
    return WriteMembers<TRecord, true, Utf8>(Source, Target, Coder, Ends, UnpaidOnly, Report);
}

template <typename TRecord, bool Utf8>
std::uint8_t WriteMembersIn(TMemberFileReader& Source, TTextFileWriter& Target,
                            const TLineCoder& Coder, const TLineEnds& Ends, bool UnpaidOnly,
                            TExportReport* Report) {
    return HasWideBlocks()
               ? WriteMembersWide<TRecord, Utf8>(Source, Target, Coder, Ends, UnpaidOnly, Report)
               : WriteMembers<TRecord, false, Utf8>(Source, Target, Coder, Ends, UnpaidOnly,
                                                    Report);
}

// A loop of its own for each encoding of the target: a Windows-1252 line
// has no use for the bits of the wide bytes, which are then not found at all
// (about 1 ms of 66 at 1,000,000 members, 2 of 80 for CSV in UTF-8).
template <typename TRecord>
std::uint8_t WriteMembersOf(TMemberFileReader& Source, TTextFileWriter& Target,
                            const TLineCoder& Coder, const TLineEnds& Ends, bool UnpaidOnly,
                            TExportReport* Report) {
    return Coder.Utf8()
               ? WriteMembersIn<TRecord, true>(Source, Target, Coder, Ends, UnpaidOnly, Report)
               : WriteMembersIn<TRecord, false>(Source, Target, Coder, Ends, UnpaidOnly, Report);
}

// Every field's flags, from a second reading of the member file.
template <typename TRecord>
std::uint8_t LookAtMembers(TMemberFileReader& Source, const TLineCoder& Coder,
                           const TLineEnds& Ends, bool UnpaidOnly) {
    std::uint8_t Seen = 0;
    TRecord Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        if (UnpaidOnly && Member.Bezahlt != 0)
            continue;
        for (const std::string_view Text :
             {Member.Nachname.Text(), Member.Vorname.Text(), Member.Free1.Text(),
              Member.Free2.Text(), Member.Free3.Text(), Member.Free4.Text(), Member.Free5.Text()})
            Seen |= Coder.FlagsOf(Text);
        Seen |= Ends.Of(Member).Flags;
    }
    return Seen;
}

// The report's word on the fields, from the flags Seen of every field, where
// Known tells which candidates' bits are sure when not set. Answers false
// when the suggestion needs a candidate that is not known.
bool Suggest(std::uint8_t Seen, std::uint8_t Known, TExportReport& Report) {
    Report.SeparatorInField = (Seen & bfSeparator) != 0;
    Report.LineBreakInField = (Seen & bfLineBreak) != 0;
    Report.SuggestedSeparator.reset();
    if (!Report.SeparatorInField)
        return true;
    for (std::size_t I = 0; I < FreeCandidates.size(); ++I) {
        const auto Bit = static_cast<std::uint8_t>(bfFreeFirst << I);
        if (Seen & Bit)
            continue;
        if (!(Known & Bit))
            return false;
        Report.SuggestedSeparator = FreeCandidates[I];
        return true;
    }
    return true;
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
          Header(Options.WithFieldNames ? HeaderLine(Coder, Columns) : ""),
          WithHeader(Options.WithFieldNames), UnpaidOnly(Columns.UnpaidOnly) {}
};

TMemberLines::TMemberLines(const TExportOptions& Options, MemberFormat Format,
                           const TColumns& Columns, const TRateTable& Rates)
    : FParts(std::make_unique<const TParts>(Options, Format, Columns, Rates)) {}

TMemberLines::~TMemberLines() = default;

bool TMemberLines::Write(TMemberFileReader& Source, TTextFileWriter& Target,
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
    const std::uint8_t Seen = P.Format == mfMGL
                                  ? WriteMembersOf<TMemberRecordMGL>(Source, Target, P.Coder,
                                                                     P.Ends, P.UnpaidOnly, Report)
                                  : WriteMembersOf<TMemberRecordMGB>(Source, Target, P.Coder,
                                                                     P.Ends, P.UnpaidOnly, Report);
    if (!Report || Report->MembersMisread == 0)
        return true;
    return Suggest(Seen, P.Coder.FreeKnown(), *Report);
}

void TMemberLines::SuggestFromEveryField(TMemberFileReader& Source, TExportReport& Report) const {
    const TParts& P = *FParts;
    const std::uint8_t Seen =
        P.Format == mfMGL ? LookAtMembers<TMemberRecordMGL>(Source, P.Coder, P.Ends, P.UnpaidOnly)
                          : LookAtMembers<TMemberRecordMGB>(Source, P.Coder, P.Ends, P.UnpaidOnly);
    Suggest(Seen, static_cast<std::uint8_t>(~0u), Report);
}
