#include "LineFormat.h"

#include "Cp1252.h"
#include "FileExists.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

bool CheckLineFormat(const TExportOptions& Options, MemberFormat Format,
                     const TShowMessageBox& ShowMessageBox) {
    // A reader takes a quote for the start of a quoted field and CR or LF for
    // the end of a line; quoting cannot tell them from a separator.
    if (Options.Csv &&
        (Options.Separator == "\"" || Options.Separator == "\r" || Options.Separator == "\n")) {
        ShowMessageBox("Anführungszeichen, Wagenrücklauf und Zeilenvorschub können im "
                       "CSV-Format nicht Trennzeichen sein. Bitte geben Sie ein anderes "
                       "Trennzeichen an!",
                       "Fehler", TMessageBoxStyle::mbError);
        return false;
    }
    // The user named this rate file: exporting every rate as "Lesefehler!"
    // because of a typing error would only be noticed in the spreadsheet.
    if (Format == mfMGB && !Options.RateFileName.empty() && !FileExists(Options.RateFileName)) {
        ShowMessageBox("Die angegebene Beitragssatzdatei existiert nicht!", "Fehler!",
                       TMessageBoxStyle::mbWarning);
        return false;
    }
    return true;
}

namespace {

// What one Windows-1252 byte of a text becomes in the line: its bytes in the
// target's encoding (a quote doubled when fields are quoted), and whether a
// reader splits a field at it.
struct TByteCode {
    std::array<char, 4> Bytes{};
    std::uint8_t Length = 0;
    bool Splits = false;
};

// A field formatted once per export: the rate labels and amounts, the paid
// marks, the column names.
struct TFieldText {
    std::string Bytes;
    bool Splits = false;
};

class TLineCoder {
public:
    // One byte becomes at most three in UTF-8; a doubled quote takes two.
    static constexpr std::size_t LongestByte = 3;

    explicit TLineCoder(const TExportOptions& Options) : FQuoted(Options.Csv) {
        const bool Utf8 = Options.Encoding == TTextEncoding::teUtf8;
        // The checks let through only a separator the target can hold; in a
        // UTF-8 target it may have no Windows-1252 byte, and then no text
        // can hold it.
        const std::optional<std::string> InTexts = Utf8ToCp1252(Options.Separator);
        const std::string Written = Utf8 ? Options.Separator : InTexts.value_or("");
        FSeparatorLength = Written.copy(FSeparator.data(), FSeparator.size());
        for (std::size_t B = 0; B < FCodes.size(); ++B) {
            const std::string Byte(1, static_cast<char>(B));
            std::string Text = Utf8 ? Cp1252ToUtf8(Byte) : Byte;
            TByteCode& Code = FCodes[B];
            Code.Splits = Byte == "\r" || Byte == "\n" || (InTexts && Byte == *InTexts);
            if (FQuoted && Byte == "\"") {
                Text += Text;
                Code.Splits = true;
            }
            Code.Length = static_cast<std::uint8_t>(Text.copy(Code.Bytes.data(), LongestByte));
        }
        // The bytes a block is searched for; a place that is not needed
        // repeats CR.
        FSplitBytes = {FQuoted ? '"' : '\r', '\r', '\n',
                       static_cast<signed char>(InTexts ? (*InTexts)[0] : '\r')};
        FWideNeedsCode = Utf8;
    }

    // Puts Text, quoted when it must be; an unquoted field that a reader
    // splits sets Misread. Writes up to three bytes beyond the field's end.
    char* Put(char* Out, std::string_view Text, bool& Misread) const noexcept {
        char* const Start = Out;
        bool Splits = false;
        Out = PutBytes(Out, Text.data(), Text.size(), Splits);
        return Splits ? Enclose(Start, Out, Misread) : Out;
    }

    // The same for a member's text. Most texts hold nothing to code: no
    // byte a reader splits at and, for UTF-8, no byte above 127. Such a
    // text is copied as two blocks of 16 bytes, the first and the last of
    // its storage, which together cover it; the rest is coded byte by byte.
    // Writes up to N bytes from Out whatever the text's length.
    template <std::size_t N>
    char* Put(char* Out, const TShortString<N>& Text, bool& Misread) const noexcept {
        static_assert(N >= 16 && N <= 32, "two blocks cover the storage");
        char* const Start = Out;
        bool Splits = false;
        const std::string_view Bytes = Text.Text();
#ifdef MGX_BYTE_BLOCKS
        const auto Length = static_cast<signed char>(Bytes.size());
        const TByteBlock Index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const TByteBlock First = LoadBlock(Text.Storage.data());
        const TByteBlock Last = LoadBlock(Text.Storage.data() + N - 16);
        // Last's place I holds byte N - 16 + I; it counts from byte 16 on.
        const TByteBlock InFirst = Index < Length;
        const TByteBlock InLast = (Index >= static_cast<signed char>(32 - N)) &
                                  (Index < static_cast<signed char>(Length - (N - 16)));
        if (!AnyByte((NeedsCode(First) & InFirst) | (NeedsCode(Last) & InLast))) {
            std::memcpy(Out, &First, sizeof First);
            std::memcpy(Out + N - 16, &Last, sizeof Last);
            return Out + Bytes.size();
        }
#endif
        Out = PutBytes(Out, Bytes.data(), Bytes.size(), Splits);
        return Splits ? Enclose(Start, Out, Misread) : Out;
    }

    char* Put(char* Out, const TFieldText& Field, bool& Misread) const noexcept {
        std::memcpy(Out, Field.Bytes.data(), Field.Bytes.size());
        Misread |= Field.Splits;
        return Out + Field.Bytes.size();
    }

    char* PutSeparator(char* Out) const noexcept {
        std::memcpy(Out, FSeparator.data(), FSeparator.size());
        return Out + FSeparatorLength;
    }

    TFieldText Field(std::string_view Text) const {
        std::string Bytes(Text.size() * LongestByte + 2 + sizeof(TByteCode::Bytes), '\0');
        TFieldText Result;
        Bytes.resize(
            static_cast<std::size_t>(Put(Bytes.data(), Text, Result.Splits) - Bytes.data()));
        Result.Bytes = std::move(Bytes);
        return Result;
    }

private:
#ifdef MGX_BYTE_BLOCKS
    // -1 in the places of the bytes that PutBytes must code.
    TByteBlock NeedsCode(TByteBlock Block) const noexcept {
        const TByteBlock SplitAt = (Block == FSplitBytes[0]) | (Block == FSplitBytes[1]) |
                                   (Block == FSplitBytes[2]) | (Block == FSplitBytes[3]);
        return FWideNeedsCode ? SplitAt | (Block < 0) : SplitAt;
    }
#endif

    char* PutBytes(char* Out, const char* Text, std::size_t Count, bool& Splits) const noexcept {
        for (std::size_t I = 0; I < Count; ++I) {
            const TByteCode& Code = FCodes[static_cast<unsigned char>(Text[I])];
            std::memcpy(Out, Code.Bytes.data(), Code.Bytes.size());
            Out += Code.Length;
            Splits |= Code.Splits;
        }
        return Out;
    }

    // Only a field that holds a byte a reader splits at: rare, so moving it
    // over by one costs nothing worth measuring.
    char* Enclose(char* Start, char* End, bool& Misread) const noexcept {
        if (!FQuoted) {
            Misread = true;
            return End;
        }
        std::memmove(Start + 1, Start, static_cast<std::size_t>(End - Start));
        *Start = '"';
        End[1] = '"';
        return End + 2;
    }

    bool FQuoted;
    std::array<TByteCode, 256> FCodes{};
    std::array<char, 4> FSeparator{};
    std::array<signed char, 4> FSplitBytes{};
    bool FWideNeedsCode = false;
    std::size_t FSeparatorLength = 0;
};

// The longest line a member can give: seven texts and the rate label, each
// byte at its longest and each field quoted, the amount and the paid mark,
// nine separators of up to four bytes, CR LF, and what Put writes beyond
// a field's end (a whole block).
constexpr std::size_t TextBytes = 2 * 20 + 5 * 25 + 41;
constexpr std::size_t LongestFormattedLine =
    TextBytes * TLineCoder::LongestByte + 10 * 2 + sizeof("655,35") + 2 + 9 * 4 + 2 + 16;
static_assert(LongestFormattedLine <= TTextFileWriter::Slack);

const TRateEntry& RateAt(const TRateTable& Rates, std::size_t Index) {
    return Index < Rates.size() ? Rates[Index] : FallbackRateEntry();
}

void WriteHeader(TTextFileWriter& Target, const TLineCoder& Coder, const TLineColumns& Columns) {
    std::string_view Names[10] = {"Nachname", "Vorname", "Free1", "Free2",
                                  "Free3",    "Free4",   "Free5"};
    std::size_t Count = 7;
    if (Columns.RateName)
        Names[Count++] = "Beitragssatz (Bezeichnung)";
    if (Columns.RateAmount)
        Names[Count++] = "Beitragssatz (Betrag)";
    if (Columns.Paid)
        Names[Count++] = "Bezahlt";
    char* Out = Target.Reserve(LongestFormattedLine);
    bool Ignored = false;
    for (std::size_t I = 0; I < Count; ++I) {
        if (I > 0)
            Out = Coder.PutSeparator(Out);
        Out = Coder.Put(Out, Names[I], Ignored);
    }
    *Out++ = '\r';
    *Out++ = '\n';
    Target.Commit(Out);
}

template <typename TRecord>
void WriteMembers(TMemberFileReader& Source, TTextFileWriter& Target, const TLineCoder& Coder,
                  const TLineColumns& Columns, const TRateTable& Rates, TExportReport& Statistics) {
    // Everything that is not a member's own text is formatted once per
    // export; index RateCount stands for every Beitragssatz beyond the table.
    std::array<TFieldText, RateCount + 1> Labels;
    std::array<TFieldText, RateCount + 1> Amounts;
    for (std::size_t I = 0; I <= RateCount; ++I) {
        Labels[I] = Coder.Field(RateAt(Rates, I).Bezeichnung.Text());
        Amounts[I] = Coder.Field(FormatRateAmount(RateAt(Rates, I).Betrag));
    }
    const TFieldText Paid[2] = {Coder.Field(" "), Coder.Field("X")};

    TRecord Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* Out = Target.Reserve(LongestFormattedLine);
        bool Misread = false;
        Out = Coder.Put(Out, Member.Nachname, Misread);
        Out = Coder.Put(Coder.PutSeparator(Out), Member.Vorname, Misread);
        for (const auto* Text :
             {&Member.Free1, &Member.Free2, &Member.Free3, &Member.Free4, &Member.Free5})
            Out = Coder.Put(Coder.PutSeparator(Out), *Text, Misread);
        if constexpr (std::is_same_v<TRecord, TMemberRecordMGB>) {
            const std::size_t Rate = std::min<std::size_t>(Member.Beitragssatz, RateCount);
            if (Columns.RateName)
                Out = Coder.Put(Coder.PutSeparator(Out), Labels[Rate], Misread);
            if (Columns.RateAmount)
                Out = Coder.Put(Coder.PutSeparator(Out), Amounts[Rate], Misread);
        }
        if (Columns.Paid)
            Out = Coder.Put(Coder.PutSeparator(Out), Paid[Member.Bezahlt != 0], Misread);
        *Out++ = '\r';
        *Out++ = '\n';
        Target.Commit(Out);
        Statistics.MembersMisread += Misread;
    }
}

} // namespace

void WriteFormattedLines(TMemberFileReader& Source, TTextFileWriter& Target,
                         const TExportOptions& Options, MemberFormat Format,
                         const TLineColumns& Columns, const TRateTable& Rates,
                         TExportReport& Statistics) {
    const TLineCoder Coder(Options);
    if (Options.Encoding == TTextEncoding::teUtf8 && Options.ByteOrderMark)
        Target.Write("\xEF\xBB\xBF");
    if (Options.WithFieldNames)
        WriteHeader(Target, Coder, Columns);
    if (Format == mfMGL)
        WriteMembers<TMemberRecordMGL>(Source, Target, Coder, Columns, Rates, Statistics);
    else
        WriteMembers<TMemberRecordMGB>(Source, Target, Coder, Columns, Rates, Statistics);
}
