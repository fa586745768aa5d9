#include "Workbook.h"

#include "ByteBlocks.h"
#include "Cp1252.h"
#include "Crc32.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "RecordBits.h"
#include "Zip.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

bool NamesWorkbook(std::string_view FileName) {
    FileName = fsys::SavedName(FileName);
    constexpr std::string_view Extension = ".xlsx";
    if (FileName.size() < Extension.size())
        return false;
    const std::string_view End = FileName.substr(FileName.size() - Extension.size());
    return std::equal(End.begin(), End.end(), Extension.begin(), [](char A, char B) {
        return (A >= 'A' && A <= 'Z' ? static_cast<char>(A - 'A' + 'a') : A) == B;
    });
}

std::string SheetTooSmallText(std::uint64_t Members, bool WithFieldNames) {
    return "Die Mitgliederdatei enthält " + std::to_string(Members) +
           " Mitglieder, ein Excel-Arbeitsblatt fasst aber nur " +
           std::to_string(SheetMemberLimit(WithFieldNames)) +
           (WithFieldNames ? " unter der Zeile der Feldbeschriftungen" : "") +
           ". Bitte exportieren Sie in eine Textdatei!";
}

namespace {

// ---------------------------------------------------------------------------
// The cells of a row. Cells carry no reference (r="B7"): a reader places
// each after the one before, and a row of a million members is a third
// smaller without them. An empty text is an empty cell, which keeps the
// place of the columns behind it.

constexpr std::string_view TextOpen = "<c t=\"inlineStr\"><is><t>";
// Leading or trailing white space is kept only when the text says so.
constexpr std::string_view TextOpenKeep = "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">";
constexpr std::string_view TextClose = "</t></is></c>";
constexpr std::string_view EmptyCell = "<c/>";
constexpr std::string_view RowClose = "</row>";

// The cell styles of styles.xml: 0 plain, 1 bold (the header), 2 a number
// with two decimals (built-in number format 2, "0.00").
constexpr std::string_view HeaderOpen = "<c t=\"inlineStr\" s=\"1\"><is><t>";
constexpr std::string_view AmountOpen = "<c s=\"2\"><v>";
constexpr std::string_view AmountClose = "</v></c>";

// What one Windows-1252 byte of a text becomes: its UTF-8 bytes, or the
// character reference or escape that stands for it.
struct alignas(8) TByteCode {
    std::array<char, 7> Bytes{};
    std::uint8_t Length = 0;
};
constexpr std::size_t LongestCode = 7; // "_x0001_"

// XML 1.0 has no place for the control characters but tab, LF and CR; the
// format writes them as _xHHHH_. CR is kept by a character reference, since
// a reader turns a CR it finds in the text into LF.
bool Forbidden(unsigned char Byte) {
    return Byte < 0x20 && Byte != '\t' && Byte != '\n' && Byte != '\r';
}

bool IsHex(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

bool IsSpace(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// Where a member's text holds bytes that need more than a copy, one bit per
// byte of the text, rare and wide as RecordBits.h has them.
struct TTextBits {
    std::uint32_t Rare = 0;
    std::uint32_t Wide = 0;
};

// A member's text where its record lies in the reader's block: the length
// byte at At, then N bytes of storage, and the bits of its bytes. The
// reader's ReadAhead bytes behind the record can be read too, so the
// storage is read in whole pieces.
template <std::size_t N> struct TTextAt {
    const unsigned char* At;
    TTextBits Bits;

    const char* Storage() const noexcept { return reinterpret_cast<const char*>(At + 1); }
    // A length byte beyond the capacity is clipped, as the reader does.
    std::string_view Text() const noexcept { return {Storage(), std::min<std::size_t>(At[0], N)}; }
};

// The text of N bytes of storage at Offset in Record, whose bits are Bits.
template <std::size_t Offset, std::size_t N>
MGX_INLINE TTextAt<N> TextAt(const unsigned char* Record, const TRecordBits& Bits) noexcept {
    static_assert(N <= 32, "a text's bits fit one word");
    const std::size_t Size = std::min<std::size_t>(Record[Offset], N);
    const std::uint32_t InText = (std::uint32_t{1} << Size) - 1;
    return {Record + Offset,
            {BitsFrom<Offset + 1>(Bits.Rare) & InText, BitsFrom<Offset + 1>(Bits.Wide) & InText}};
}

class TSheetCoder {
public:
    // A member's text is read in pieces of RunCopy bytes, and a cell may be
    // written up to Beyond bytes beyond its end.
    static constexpr std::size_t RunCopy = WideRunCopy;
    static constexpr std::size_t Beyond = WideRunsBeyond;
    static_assert(Beyond >= LongestCode);

    TSheetCoder() {
        for (std::size_t B = 0; B < FCodes.size(); ++B) {
            const auto Byte = static_cast<unsigned char>(B);
            std::string Text;
            if (Forbidden(Byte)) {
                constexpr char Hex[] = "0123456789ABCDEF";
                Text = std::string("_x00") + Hex[Byte >> 4] + Hex[Byte & 15] + "_";
            } else if (Byte == '\r')
                Text = "&#13;";
            else if (Byte == '<')
                Text = "&lt;";
            else if (Byte == '>')
                Text = "&gt;";
            else if (Byte == '&')
                Text = "&amp;";
            else
                Text = Cp1252ToUtf8(std::string(1, static_cast<char>(Byte)));
            FCodes[B].Length = static_cast<std::uint8_t>(Text.copy(FCodes[B].Bytes.data(), 7));
        }
    }

    // A text cell, or an empty cell for an empty text. Writes up to
    // LongestCode bytes beyond the cell's end. Kept out of line: it builds
    // the few fixed cells once, and inlined for a constant text GCC warns of
    // reading beyond it on a road the text's length rules out.
    [[gnu::noinline]] char* PutText(char* Out, std::string_view Text) const noexcept {
        if (Text.empty())
            return Put(Out, EmptyCell);
        return PutCoded(Out, Text);
    }

    // The same for a member's text. Most texts hold no rare byte and are
    // copied run by run between their wide bytes, of which most hold one at
    // most. Writes up to Beyond bytes beyond the cell.
    template <bool WidePass, std::size_t N>
    MGX_INLINE char* PutText(char* Out, TTextAt<N> Field) const noexcept {
        const std::string_view Text = Field.Text();
        if (Text.empty())
            return Put(Out, EmptyCell);
        const TTextBits Bits = Field.Bits;
        if (Bits.Rare != 0 || Text.front() == ' ' || Text.back() == ' ')
            return PutCoded(Out, Text);
        static_assert(N <= RunCopy, "a run fits one piece");
        Out = Put(Out, TextOpen);
        Out = PutWideRuns<WidePass>(Out, Field.Storage(), Text.size(), Bits.Wide);
        return Put(Out, TextClose);
    }

    // The bytes PutText writes for the cell, without writing them.
    template <std::size_t N> MGX_INLINE std::size_t TextLength(TTextAt<N> Field) const noexcept {
        const std::string_view Text = Field.Text();
        if (Text.empty())
            return EmptyCell.size();
        const TTextBits Bits = Field.Bits;
        // White space but the space is rare.
        if (Bits.Rare != 0 || Text.front() == ' ' || Text.back() == ' ')
            return CodedLength(Text);
        return TextOpen.size() + Text.size() + BitCount(Bits.Wide) + TextClose.size();
    }

    MGX_INLINE static char* Put(char* Out, std::string_view Bytes) noexcept {
        std::memcpy(Out, Bytes.data(), Bytes.size());
        return Out + Bytes.size();
    }

private:
    // An underscore that would start an escape is escaped itself.
    static constexpr std::string_view Escaped = "_x005F_";

    static bool Keep(std::string_view Text) noexcept {
        return IsSpace(Text.front()) || IsSpace(Text.back());
    }

    char* PutCoded(char* Out, std::string_view Text) const noexcept {
        Out = Put(Out, Keep(Text) ? TextOpenKeep : TextOpen);
        for (std::size_t I = 0; I < Text.size(); ++I) {
            if (Text[I] == '_' && LooksEscaped(Text, I)) {
                // A literal "_x0041_" would read as "A": its underscore is escaped.
                Out = Put(Out, Escaped);
                continue;
            }
            const TByteCode& Code = FCodes[static_cast<unsigned char>(Text[I])];
            std::memcpy(Out, Code.Bytes.data(), sizeof Code.Bytes);
            Out += Code.Length;
        }
        return Put(Out, TextClose);
    }

    // The bytes PutCoded writes.
    std::size_t CodedLength(std::string_view Text) const noexcept {
        std::size_t Length = (Keep(Text) ? TextOpenKeep : TextOpen).size() + TextClose.size();
        for (std::size_t I = 0; I < Text.size(); ++I)
            Length += Text[I] == '_' && LooksEscaped(Text, I)
                          ? Escaped.size()
                          : FCodes[static_cast<unsigned char>(Text[I])].Length;
        return Length;
    }

    // Whether the written text would hold an escape from the underscore at
    // I on: "_x", one to four hex digits (LibreOffice reads "_xA_" as LF,
    // not only the format's "_x000A_"), then an underscore of the text or
    // the underscore that begins the escape of a control character.
    static bool LooksEscaped(std::string_view Text, std::size_t I) noexcept {
        if (I + 2 >= Text.size() || Text[I + 1] != 'x')
            return false;
        std::size_t After = I + 2;
        while (After < Text.size() && After < I + 6 && IsHex(Text[After]))
            ++After;
        return After > I + 2 && After < Text.size() &&
               (Text[After] == '_' || Forbidden(static_cast<unsigned char>(Text[After])));
    }

    std::array<TByteCode, 256> FCodes{};
};

// ---------------------------------------------------------------------------
// The bounds: the longest row, and the largest workbook.

constexpr std::size_t TextCells = TMemberRecordMGL::TextCount + 1; // the rate label too
constexpr std::size_t TextBytes = 2 * TMemberRecordMGL::TName::Capacity +
                                  5 * TMemberRecordMGL::TFree::Capacity +
                                  TRateEntry::TLabel::Capacity;
constexpr std::string_view RowOpen = "<row r=\"";
constexpr std::string_view RowOpenEnd = "\">";
constexpr std::size_t LongestRowOpen = sizeof("<row r=\"1048576\">") - 1;
constexpr std::size_t LongestRow = LongestRowOpen + TextBytes * LongestCode +
                                   TextCells * (TextOpenKeep.size() + TextClose.size()) +
                                   AmountOpen.size() + sizeof("655.35") - 1 + AmountClose.size() +
                                   TextOpen.size() + 1 + TextClose.size() + RowClose.size();
// The end of a row, from the rate label on, is copied with this many bytes
// at least: most ends are shorter.
constexpr std::size_t EndCopy = 128;
// Room for the row and for what a copy writes beyond it.
constexpr std::size_t RowRoom = LongestRow + std::max(TSheetCoder::Beyond, EndCopy);
// The rows are written a few at a time into room of this size.
constexpr std::size_t BatchRoom = TTextFileWriter::Slack;
static_assert(RowRoom <= BatchRoom);

// Everything but the member rows: the other parts, the headers, the
// directory, the sheet's head (with up to ten column widths) and its end.
constexpr std::uint64_t FixedPartsBound = 16 * 1024;
// Stored entries have 32-bit sizes and offsets: the fullest sheet of the
// longest rows must stay below 4 GiB, so no ZIP64 is needed.
static_assert(SheetRowLimit * LongestRow + FixedPartsBound <= TZipArchive::MaxSize,
              "the largest workbook needs ZIP64");

// ---------------------------------------------------------------------------
// The rows of the members.

// An amount of hundredths as the number a cell holds: 2500 gives "25",
// 1250 "12.5", 7 "0.07".
std::string AmountNumber(std::uint16_t Betrag) {
    std::string Text = std::to_string(Betrag / 100);
    if (Betrag % 100 != 0) {
        Text += '.';
        Text += static_cast<char>('0' + Betrag % 100 / 10);
        if (Betrag % 10 != 0)
            Text += static_cast<char>('0' + Betrag % 10);
    }
    return Text;
}

// The digits of the row numbers From to To, both included.
std::uint64_t RowNumberDigits(std::uint64_t From, std::uint64_t To) {
    std::uint64_t Digits = 0;
    for (std::uint64_t Low = 1, Count = 1; Low <= To; Low *= 10, ++Count) {
        const std::uint64_t First = std::max(Low, From), Last = std::min(10 * Low - 1, To);
        if (First <= Last)
            Digits += (Last - First + 1) * Count;
    }
    return Digits;
}

// The opening of the member rows, "<row r="7">", one after the other: the
// number is counted on in its digits rather than converted for each row.
class TRowOpener {
public:
    explicit TRowOpener(std::uint64_t FirstRow) { Set(FirstRow); }

    MGX_INLINE char* Put(char* Out) noexcept {
        std::memcpy(Out, FBytes.data(), FBytes.size());
        Out += FLength;
        for (std::size_t I = FLength - RowOpenEnd.size(); I-- > RowOpen.size();) {
            if (FBytes[I] != '9') {
                ++FBytes[I];
                ++FRow;
                return Out;
            }
            FBytes[I] = '0';
        }
        Set(FRow + 1); // one digit more
        return Out;
    }

private:
    void Set(std::uint64_t Row) {
        FRow = Row;
        char* Out = TSheetCoder::Put(FBytes.data(), RowOpen);
        Out = std::to_chars(Out, FBytes.data() + FBytes.size(), Row).ptr;
        Out = TSheetCoder::Put(Out, RowOpenEnd);
        FLength = static_cast<std::size_t>(Out - FBytes.data());
    }

    std::array<char, 32> FBytes{};
    std::size_t FLength = 0;
    std::uint64_t FRow = 0;
};
static_assert(LongestRowOpen + 2 <= 32, "the opening of a row of any number fits");

// The end of a member's row, from the rate label on, padded to be copied
// with EndCopy bytes at least.
struct TRowEnd {
    std::string Bytes;
    std::size_t Length = 0;
};

class TRowWriter {
public:
    TRowWriter(const TColumns& Columns, const TRateTable& Rates) {
        // The cells from the rate label on are the same few for every
        // member: each combination of rate and paid mark is built once.
        // Index 2 * Rate + Paid; RateCount stands for every index beyond.
        std::vector<char> Cells(2 * RowRoom);
        for (std::size_t Rate = 0; Rate <= RateCount; ++Rate)
            for (const bool Paid : {false, true}) {
                const TRateEntry& Entry = RateFor(Rates, static_cast<std::uint8_t>(Rate));
                char* Out = Cells.data();
                if (Columns.RateName)
                    Out = FCoder.PutText(Out, Entry.Bezeichnung.Text());
                if (Columns.RateAmount) {
                    Out = TSheetCoder::Put(Out, AmountOpen);
                    Out = TSheetCoder::Put(Out, AmountNumber(Entry.Betrag));
                    Out = TSheetCoder::Put(Out, AmountClose);
                }
                if (Columns.Paid && Paid)
                    Out = FCoder.PutText(Out, "X");
                Out = TSheetCoder::Put(Out, RowClose);
                TRowEnd& End = FEnds[2 * Rate + Paid];
                End.Bytes.assign(Cells.data(), Out);
                End.Length = End.Bytes.size();
                End.Bytes.resize(std::max(End.Length, EndCopy));
            }
    }

    // One member's row, opened by Opener, from its record in the reader's
    // block.
    template <typename TRecord, bool Wide>
    MGX_INLINE char* Put(char* Out, const unsigned char* Member,
                         TRowOpener& Opener) const noexcept {
        const TRecordBits Bits = RecordBitsOf<TRecord, Wide>(Member, TCellMarks{});
        Out = Opener.Put(Out);
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::NachnameOffset, NameSize>(Member, Bits));
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::VornameOffset, NameSize>(Member, Bits));
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::Free1Offset, FreeSize>(Member, Bits));
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::Free2Offset, FreeSize>(Member, Bits));
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::Free3Offset, FreeSize>(Member, Bits));
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::Free4Offset, FreeSize>(Member, Bits));
        Out = FCoder.PutText<Wide>(Out, TextAt<TRecord::Free5Offset, FreeSize>(Member, Bits));
        const TRowEnd& End = FEnds[EndIndex<TRecord>(Member)];
        std::memcpy(Out, End.Bytes.data(), EndCopy);
        if (End.Length > EndCopy)
            std::memcpy(Out + EndCopy, End.Bytes.data() + EndCopy, End.Length - EndCopy);
        return Out + End.Length;
    }

    // The bytes Put writes for the row but its number's digits, without
    // writing them. Notes the texts' lengths in Plan's widths and the rate
    // used in RatesUsed.
    template <typename TRecord, bool Wide>
    MGX_INLINE std::size_t Length(const unsigned char* Member, TSheetPlan& Plan,
                                  std::uint32_t& RatesUsed) const noexcept {
        const TRecordBits Bits = RecordBitsOf<TRecord, Wide>(Member, TCellMarks{});
        RatesUsed |= std::uint32_t{1} << RateOf<TRecord>(Member);
        auto& Widths = Plan.Widths;
        return RowOpen.size() + RowOpenEnd.size() +
               FieldLength(TextAt<TRecord::NachnameOffset, NameSize>(Member, Bits), Widths[0]) +
               FieldLength(TextAt<TRecord::VornameOffset, NameSize>(Member, Bits), Widths[1]) +
               FieldLength(TextAt<TRecord::Free1Offset, FreeSize>(Member, Bits), Widths[2]) +
               FieldLength(TextAt<TRecord::Free2Offset, FreeSize>(Member, Bits), Widths[3]) +
               FieldLength(TextAt<TRecord::Free3Offset, FreeSize>(Member, Bits), Widths[4]) +
               FieldLength(TextAt<TRecord::Free4Offset, FreeSize>(Member, Bits), Widths[5]) +
               FieldLength(TextAt<TRecord::Free5Offset, FreeSize>(Member, Bits), Widths[6]) +
               FEnds[EndIndex<TRecord>(Member)].Length;
    }

private:
    static constexpr std::size_t NameSize = TMemberRecordMGL::TName::Capacity;
    static constexpr std::size_t FreeSize = TMemberRecordMGL::TFree::Capacity;

    template <typename TRecord> static std::size_t RateOf(const unsigned char* Member) noexcept {
        if constexpr (std::is_same_v<TRecord, TMemberRecordMGB>)
            return std::min<std::size_t>(Member[TRecord::BeitragssatzOffset], RateCount);
        return 0;
    }

    template <typename TRecord> static std::size_t EndIndex(const unsigned char* Member) noexcept {
        return 2 * RateOf<TRecord>(Member) + (Member[TRecord::BezahltOffset] != 0);
    }

    template <std::size_t N>
    MGX_INLINE std::size_t FieldLength(TTextAt<N> Field, std::uint32_t& Width) const noexcept {
        Width = std::max(Width, static_cast<std::uint32_t>(Field.Text().size()));
        return FCoder.TextLength(Field);
    }

    TSheetCoder FCoder;
    std::array<TRowEnd, 2 * (RateCount + 1)> FEnds;
};
static_assert(RateCount + 1 <= 32, "the rates used fit one mask");
// The texts are read in whole pieces from where the record lies: the last
// text's last piece ends within what the reader lets be read behind it.
static_assert(TMemberRecordMGL::Free5Offset + 1 + TMemberRecordMGL::TFree::Capacity + 1 +
                      TSheetCoder::RunCopy <=
                  TMemberRecordMGL::RecordSize + TMemberFileReader::ReadAhead,
              "a text's pieces stay within the reader's block");

// The widths the rows' texts cannot tell: the rate columns' from the rates
// used, the paid mark's, and every header name's.
void FinishWidths(TSheetPlan& Plan, const TColumns& Columns, const TRateTable& Rates,
                  std::uint32_t RatesUsed) {
    std::size_t Column = TextColumnCount;
    std::uint32_t Label = 0, Amount = 0;
    for (std::size_t Rate = 0; Rate <= RateCount; ++Rate)
        if ((RatesUsed >> Rate & 1) != 0) {
            const TRateEntry& Entry = RateFor(Rates, static_cast<std::uint8_t>(Rate));
            Label = std::max(Label, static_cast<std::uint32_t>(Entry.Bezeichnung.Text().size()));
            Amount =
                std::max(Amount, static_cast<std::uint32_t>(FormatRateAmount(Entry.Betrag).size()));
        }
    if (Columns.RateName)
        Plan.Widths[Column++] = Label;
    if (Columns.RateAmount)
        Plan.Widths[Column++] = Amount;
    if (Columns.Paid)
        Plan.Widths[Column++] = 1;
    if (Columns.FieldNames) {
        const auto Names = ColumnNames(Columns);
        for (std::size_t I = 0; I < Names.size(); ++I)
            Plan.Widths[I] = std::max(Plan.Widths[I], static_cast<std::uint32_t>(Names[I].size()));
    }
}

// The first pass asks whether to stop at every this many members: often
// enough for a waiting user, seldom enough to cost nothing.
constexpr std::uint64_t CancelEvery = 256;

// Measures the members' rows into Plan; answers the rates they use, one bit
// each.
template <typename TRecord, bool Wide>
MGX_INLINE std::uint32_t MeasureRows(TMemberFileReader& Source, const TRowWriter& Rows,
                                     bool FieldNames, bool UnpaidOnly,
                                     const TSheetCancelled& Cancelled, TSheetPlan& Plan) {
    std::uint32_t RatesUsed = 0;
    const std::uint64_t Limit = SheetMemberLimit(FieldNames);
    for (std::uint64_t Read = 0; !Source.AtEnd(); ++Read) {
        if (Read % CancelEvery == 0 && Cancelled && Cancelled())
            throw EInOutError(ioCancelled, CancelledText);
        // Looked at where it lies in the reader's block, not copied out.
        const unsigned char* const Member = Source.ReadRecordInPlace(TRecord::Format);
        if (UnpaidOnly && Member[TRecord::BezahltOffset] != 0)
            continue;
        if (++Plan.Members > Limit)
            throw EInOutError(EFBIG,
                              SheetTooSmallText(Source.Size() / TRecord::RecordSize, FieldNames));
        Plan.RowBytes += Rows.Length<TRecord, Wide>(Member, Plan, RatesUsed);
    }
    return RatesUsed;
}

// ---------------------------------------------------------------------------
// The parts around the rows.

// The sheet part's CRC, the same for every workbook, and the bytes of white
// space at its end that make it so.
constexpr std::uint32_t SheetCrc = 0x4D474C58;
constexpr std::size_t SheetPatch = 48;

constexpr std::string_view XmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view MainNamespace =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
constexpr std::string_view RelationshipsNamespace =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string ContentTypes() {
    return std::string(XmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "</Types>";
}

std::string PackageRelationships() {
    return std::string(XmlDeclaration) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>";
}

std::string WorkbookRelationships() {
    return std::string(XmlDeclaration) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "styles\" Target=\"styles.xml\"/>"
           "</Relationships>";
}

std::string Styles() {
    const std::string Font = "<sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>";
    return std::string(XmlDeclaration) + "<styleSheet " + std::string(MainNamespace) + ">" +
           "<fonts count=\"2\"><font>" + Font + "</font><font><b/>" + Font + "</font></fonts>" +
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
           "</borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"3\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/>"
           "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Standard\" xfId=\"0\" builtinId=\"0\"/>"
           "</cellStyles>"
           "</styleSheet>";
}

// The sheet's area, "A1:J1001"; "A1" for a sheet without rows.
std::string Area(std::size_t Columns, std::uint64_t Rows, bool Absolute = false) {
    if (Rows == 0)
        return Absolute ? "$A$1" : "A1";
    const std::string Dollar = Absolute ? "$" : "";
    return Dollar + "A" + Dollar + "1:" + Dollar + static_cast<char>('A' + Columns - 1) + Dollar +
           std::to_string(Rows);
}

std::string Workbook(std::size_t Columns, std::uint64_t Rows, bool Filter) {
    std::string Out = std::string(XmlDeclaration) + "<workbook " + std::string(MainNamespace) +
                      " " + std::string(RelationshipsNamespace) + ">" +
                      "<bookViews><workbookView/></bookViews>"
                      "<sheets><sheet name=\"Mitglieder\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
    if (Filter)
        // Excel keeps the autofilter's area under this hidden name.
        Out += "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
               "hidden=\"1\">Mitglieder!" +
               Area(Columns, Rows, true) + "</definedName></definedNames>";
    return Out + "</workbook>";
}

// A width in the sheet's unit (a digit's width): the text, room for the
// filter's button in a header, and a margin.
std::string Width(std::uint32_t Characters, bool Header) {
    return std::to_string(Characters + (Header ? 3 : 2));
}

std::string SheetHead(const TColumns& Columns, const TSheetPlan& Plan) {
    const std::size_t Count = ColumnCount(Columns);
    const std::uint64_t Rows = Plan.Members + Columns.FieldNames;
    std::string Out = std::string(XmlDeclaration) + "<worksheet " + std::string(MainNamespace) +
                      " " + std::string(RelationshipsNamespace) + ">" + "<dimension ref=\"" +
                      Area(Count, Rows) + "\"/>" +
                      "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">";
    if (Columns.FieldNames)
        // The header row stays in view while the members scroll.
        Out += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
               "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" "
               "sqref=\"A2\"/>";
    Out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    for (std::size_t I = 0; I < Count; ++I)
        Out += "<col min=\"" + std::to_string(I + 1) + "\" max=\"" + std::to_string(I + 1) +
               "\" width=\"" + Width(Plan.Widths[I], Columns.FieldNames) + "\" customWidth=\"1\"/>";
    Out += "</cols><sheetData>";
    if (Columns.FieldNames) {
        Out += "<row r=\"1\">";
        for (const std::string_view Name : ColumnNames(Columns))
            Out += std::string(HeaderOpen) + std::string(Name) + std::string(TextClose);
        Out += RowClose;
    }
    return Out;
}

std::string SheetEnd(const TColumns& Columns, const TSheetPlan& Plan) {
    std::string Out = "</sheetData>";
    if (Columns.FieldNames)
        Out += "<autoFilter ref=\"" + Area(ColumnCount(Columns), Plan.Members + 1) + "\"/>";
    return Out + "</worksheet>";
}

// Writes the rows, continuing Crc over them; answers it.
template <typename TRecord, bool Wide>
MGX_INLINE std::uint32_t WriteRows(TMemberFileReader& Source, TTextFileWriter& Target,
                                   const TRowWriter& Rows, bool FieldNames, bool UnpaidOnly,
                                   const TSheetPlan& Plan, std::uint32_t Crc) {
    TRowOpener Opener(FieldNames ? 2 : 1);
    std::uint64_t Members = 0, Bytes = 0;
    while (!Source.AtEnd()) {
        // As many rows as surely fit the room at once: the checksum then
        // runs over tens of kilobytes, not over single rows.
        char* const Start = Target.Reserve(BatchRoom);
        char* const Last = Start + (BatchRoom - RowRoom); // where a row may still start
        char* Out = Start;
        do {
            const unsigned char* const Member = Source.ReadRecordInPlace(TRecord::Format);
            if (UnpaidOnly && Member[TRecord::BezahltOffset] != 0)
                continue;
            // The header promised Plan's rows; more make a broken archive.
            if (++Members > Plan.Members)
                throw EInOutError(EIO, MemberFileChangedText);
            Out = Rows.Put<TRecord, Wide>(Out, Member, Opener);
        } while (Out <= Last && !Source.AtEnd());
        Crc = Crc32(Crc, Start, static_cast<std::size_t>(Out - Start));
        Bytes += static_cast<std::uint64_t>(Out - Start);
        Target.Commit(Out);
    }
    // The header promised this many bytes; others make a broken archive.
    if (Members != Plan.Members || Bytes != Plan.RowBytes)
        throw EInOutError(EIO, MemberFileChangedText);
    return Crc;
}

// Both passes for any processor, and where it has AVX-512's byte
// instructions (HasWideBlocks) for one that looks at a record 64 bytes at a
// time: built as a whole for that processor, everything it calls inlined
// (and so built for it too), which saves a workbook of 1,000,000 members
// about a tenth of its time. The rows' writer is made before, so that its
// making is not inlined as well.
template <typename TRecord>
MGX_WIDE_PASS std::uint32_t MeasureRowsWide(TMemberFileReader& Source, const TRowWriter& Rows,
                                            bool FieldNames, bool UnpaidOnly,
                                            const TSheetCancelled& Cancelled, TSheetPlan& Plan) {
    return MeasureRows<TRecord, true>(Source, Rows, FieldNames, UnpaidOnly, Cancelled, Plan);
}

template <typename TRecord>
MGX_WIDE_PASS std::uint32_t WriteRowsWide(TMemberFileReader& Source, TTextFileWriter& Target,
                                          const TRowWriter& Rows, bool FieldNames, bool UnpaidOnly,
                                          const TSheetPlan& Plan, std::uint32_t Crc) {
    return WriteRows<TRecord, true>(Source, Target, Rows, FieldNames, UnpaidOnly, Plan, Crc);
}

template <typename TRecord>
std::uint32_t MeasureRowsOf(TMemberFileReader& Source, const TRowWriter& Rows, bool FieldNames,
                            bool UnpaidOnly, const TSheetCancelled& Cancelled, TSheetPlan& Plan) {
    return HasWideBlocks()
               ? MeasureRowsWide<TRecord>(Source, Rows, FieldNames, UnpaidOnly, Cancelled, Plan)
               : MeasureRows<TRecord, false>(Source, Rows, FieldNames, UnpaidOnly, Cancelled, Plan);
}

template <typename TRecord>
void PlanRows(TMemberFileReader& Source, const TColumns& Columns, const TRateTable& Rates,
              const TSheetCancelled& Cancelled, TSheetPlan& Plan) {
    const TRowWriter Rows(Columns, Rates);
    const std::uint32_t RatesUsed = MeasureRowsOf<TRecord>(Source, Rows, Columns.FieldNames,
                                                           Columns.UnpaidOnly, Cancelled, Plan);
    const std::uint64_t FirstRow = Columns.FieldNames ? 2 : 1;
    Plan.RowBytes += RowNumberDigits(FirstRow, FirstRow + Plan.Members - 1);
    FinishWidths(Plan, Columns, Rates, RatesUsed);
}

template <typename TRecord>
std::uint32_t WriteRowsOf(TMemberFileReader& Source, TTextFileWriter& Target,
                          const TColumns& Columns, const TRateTable& Rates, const TSheetPlan& Plan,
                          std::uint32_t Crc) {
    const TRowWriter Rows(Columns, Rates);
    return HasWideBlocks() ? WriteRowsWide<TRecord>(Source, Target, Rows, Columns.FieldNames,
                                                    Columns.UnpaidOnly, Plan, Crc)
                           : WriteRows<TRecord, false>(Source, Target, Rows, Columns.FieldNames,
                                                       Columns.UnpaidOnly, Plan, Crc);
}

} // namespace

TSheetPlan PlanSheet(TMemberFileReader& Source, MemberFormat Format, const TColumns& Columns,
                     const TRateTable& Rates, const TSheetCancelled& Cancelled) {
    TSheetPlan Plan;
    if (Format == mfMGL)
        PlanRows<TMemberRecordMGL>(Source, Columns, Rates, Cancelled, Plan);
    else
        PlanRows<TMemberRecordMGB>(Source, Columns, Rates, Cancelled, Plan);
    return Plan;
}

void WriteWorkbook(TMemberFileReader& Source, TTextFileWriter& Target, MemberFormat Format,
                   const TColumns& Columns, const TRateTable& Rates, const TSheetPlan& Plan) {
    const std::size_t Count = ColumnCount(Columns);
    TZipArchive Zip;
    Target.Write(Zip.Entry("[Content_Types].xml", ContentTypes()));
    Target.Write(Zip.Entry("_rels/.rels", PackageRelationships()));
    Target.Write(Zip.Entry("xl/workbook.xml",
                           Workbook(Count, Plan.Members + Columns.FieldNames, Columns.FieldNames)));
    Target.Write(Zip.Entry("xl/_rels/workbook.xml.rels", WorkbookRelationships()));
    Target.Write(Zip.Entry("xl/styles.xml", Styles()));

    // The sheet last. Its CRC is promised before its rows are built, and
    // white space after its root element, which every reader skips, brings
    // the part to it: the rows are built once, as they are written.
    const std::string Head = SheetHead(Columns, Plan);
    const std::string End = SheetEnd(Columns, Plan);
    Target.Write(Zip.EntryHeader("xl/worksheets/sheet1.xml", SheetCrc,
                                 Head.size() + Plan.RowBytes + End.size() + SheetPatch));
    Target.Expect(Zip.Size() + Zip.End().size());
    Target.Write(Head);
    std::uint32_t Crc = Crc32(0, Head.data(), Head.size());
    if (Format == mfMGL)
        Crc = WriteRowsOf<TMemberRecordMGL>(Source, Target, Columns, Rates, Plan, Crc);
    else
        Crc = WriteRowsOf<TMemberRecordMGB>(Source, Target, Columns, Rates, Plan, Crc);
    Target.Write(End);
    const auto Patch =
        Crc32Patch(Crc32(Crc, End.data(), End.size()), SheetCrc, SheetPatch, ' ', '\t');
    if (!Patch)
        throw EInOutError(EIO); // the unit tests show every CRC reachable
    Target.Write(*Patch);
    Target.Write(Zip.End());
}
