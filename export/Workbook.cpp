#include "Workbook.h"

#include "Cp1252.h"
#include "Crc32.h"
#include "InOutError.h"
#include "Zip.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

bool NamesWorkbook(std::string_view FileName) {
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

class TSheetCoder {
public:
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
    // LongestCode bytes beyond the cell's end.
    char* PutText(char* Out, std::string_view Text) const noexcept {
        if (Text.empty())
            return Put(Out, EmptyCell);
        return PutCoded(Out, Text);
    }

    // The same for a member's text. Most texts hold only bytes that stay as
    // they are (Plain): such a text is copied as whole words of its storage.
    // Writes up to that many bytes beyond the cell's end.
    template <std::size_t N> char* PutText(char* Out, const TShortString<N>& Field) const noexcept {
        const std::string_view Text = Field.Text();
        if (Text.empty())
            return Put(Out, EmptyCell);
        TWords<N> Storage;
        if (Plain(Field, Storage)) {
            Out = Put(Out, TextOpen);
            std::memcpy(Out, Storage.data(), sizeof Storage);
            return Put(Out + Text.size(), TextClose);
        }
        return PutCoded(Out, Text);
    }

    // The bytes PutText writes for the cell, without writing them.
    template <std::size_t N> std::size_t TextLength(const TShortString<N>& Field) const noexcept {
        const std::string_view Text = Field.Text();
        if (Text.empty())
            return EmptyCell.size();
        TWords<N> Storage;
        if (Plain(Field, Storage))
            return TextOpen.size() + Text.size() + TextClose.size();
        std::size_t Length = (Keep(Text) ? TextOpenKeep : TextOpen).size() + TextClose.size();
        for (std::size_t I = 0; I < Text.size(); ++I)
            Length += Text[I] == '_' && LooksEscaped(Text, I)
                          ? Escaped.size()
                          : FCodes[static_cast<unsigned char>(Text[I])].Length;
        return Length;
    }

    static char* Put(char* Out, std::string_view Bytes) noexcept {
        std::memcpy(Out, Bytes.data(), Bytes.size());
        return Out + Bytes.size();
    }

private:
    // A text's storage as whole words, with room behind it.
    template <std::size_t N> using TWords = std::array<std::uint64_t, (N + 7) / 8>;
    // An underscore that would start an escape is escaped itself.
    static constexpr std::string_view Escaped = "_x005F_";

    static bool Keep(std::string_view Text) noexcept {
        return IsSpace(Text.front()) || IsSpace(Text.back());
    }

    // Whether a text holds no byte that needs more than a copy, looked at
    // eight bytes at a time; Storage gets its storage. Hosts that keep the
    // high byte first take the careful road always.
    template <std::size_t N>
    static bool Plain(const TShortString<N>& Field, TWords<N>& Storage) noexcept {
        if constexpr (std::endian::native != std::endian::little)
            return false;
        const std::string_view Text = Field.Text();
        Storage = {};
        std::memcpy(Storage.data(), Field.Storage.data(), N);
        std::uint64_t Marked = 0;
        for (std::size_t I = 0; I < Storage.size() && 8 * I < Text.size(); ++I) {
            const std::size_t Left = Text.size() - 8 * I;
            const std::uint64_t InText =
                Left >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * Left)) - 1;
            Marked |= NeedsCoding(Storage[I]) & InText;
        }
        return Marked == 0 && !Keep(Text);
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

    // The top bit of each byte of Word that may need more than a copy: a
    // control character, a wide byte, <, >, & or an underscore. A byte
    // behind one that is marked may be marked too; it only costs the
    // careful road.
    static std::uint64_t NeedsCoding(std::uint64_t Word) noexcept {
        constexpr std::uint64_t Ones = 0x0101010101010101, Tops = 0x8080808080808080;
        const auto Zero = [](std::uint64_t W) { return (W - Ones) & ~W & Tops; };
        return (Word & Tops) | ((Word - 0x20 * Ones) & ~Word & Tops) | Zero(Word ^ ('<' * Ones)) |
               Zero(Word ^ ('>' * Ones)) | Zero(Word ^ ('&' * Ones)) | Zero(Word ^ ('_' * Ones));
    }

    // Whether the written text would hold "_xHHHH_" from the underscore at
    // I on: the four hex digits, then an underscore of the text or the
    // underscore that begins the escape of a control character.
    static bool LooksEscaped(std::string_view Text, std::size_t I) noexcept {
        return I + 6 < Text.size() && (Text[I + 1] == 'x') && IsHex(Text[I + 2]) &&
               IsHex(Text[I + 3]) && IsHex(Text[I + 4]) && IsHex(Text[I + 5]) &&
               (Text[I + 6] == '_' || Forbidden(static_cast<unsigned char>(Text[I + 6])));
    }

    std::array<TByteCode, 256> FCodes{};
};

// ---------------------------------------------------------------------------
// The bounds: the longest row, and the largest workbook.

constexpr std::size_t TextCells = TMemberRecordMGL::TextCount + 1; // the rate label too
constexpr std::size_t TextBytes = 2 * TMemberRecordMGL::TName::Capacity +
                                  5 * TMemberRecordMGL::TFree::Capacity +
                                  TRateEntry::TLabel::Capacity;
constexpr std::size_t LongestRowNumber = sizeof("<row r=\"1048576\">") - 1;
constexpr std::size_t LongestRow = LongestRowNumber + TextBytes * LongestCode +
                                   TextCells * (TextOpenKeep.size() + TextClose.size()) +
                                   AmountOpen.size() + sizeof("655.35") - 1 + AmountClose.size() +
                                   TextOpen.size() + 1 + TextClose.size() + RowClose.size();
// Room for the row and for what a copy writes beyond it: a member's text
// is copied as whole words of its storage.
constexpr std::size_t CopyOverrun = (TMemberRecordMGL::TFree::Capacity + 7) / 8 * 8;
static_assert(CopyOverrun >= LongestCode);
constexpr std::size_t RowRoom = LongestRow + CopyOverrun;
static_assert(RowRoom <= TTextFileWriter::Slack);

// Everything but the member rows: the other parts, the headers, the
// directory, the sheet's head (with up to ten column widths) and its end.
constexpr std::uint64_t FixedPartsBound = 16 * 1024;
// Stored entries have 32-bit sizes and offsets: the fullest sheet of the
// longest rows must stay below 4 GiB, so no ZIP64 is needed.
static_assert(SheetRowLimit * LongestRow + FixedPartsBound <= TZipArchive::MaxSize,
              "the largest workbook needs ZIP64");

// ---------------------------------------------------------------------------
// The rows of the members.

constexpr std::size_t ColumnCount(const TSheetColumns& Columns) {
    return 7 + Columns.RateName + Columns.RateAmount + Columns.Paid;
}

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

const TRateEntry& RateAt(const TRateTable& Rates, std::size_t Index) {
    return Index < Rates.size() ? Rates[Index] : FallbackRateEntry();
}

class TRowWriter {
public:
    TRowWriter(const TSheetColumns& Columns, const TRateTable& Rates) {
        // The cells from the rate label on are the same few for every
        // member: each combination of rate and paid mark is built once.
        // Index 2 * Rate + Paid; RateCount stands for every index beyond.
        std::vector<char> Cells(2 * RowRoom);
        for (std::size_t Rate = 0; Rate <= RateCount; ++Rate)
            for (const bool Paid : {false, true}) {
                const TRateEntry& Entry = RateAt(Rates, Rate);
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
                FEnds[2 * Rate + Paid].assign(Cells.data(), Out);
            }
    }

    // One member's row, numbered Row (1 is the first row of the sheet).
    template <typename TRecord>
    char* Put(char* Out, const TRecord& Member, std::uint64_t Row) const noexcept {
        Out = TSheetCoder::Put(Out, RowOpen);
        Out = std::to_chars(Out, Out + 8, Row).ptr;
        Out = TSheetCoder::Put(Out, RowOpenEnd);
        Out = FCoder.PutText(Out, Member.Nachname);
        Out = FCoder.PutText(Out, Member.Vorname);
        Out = FCoder.PutText(Out, Member.Free1);
        Out = FCoder.PutText(Out, Member.Free2);
        Out = FCoder.PutText(Out, Member.Free3);
        Out = FCoder.PutText(Out, Member.Free4);
        Out = FCoder.PutText(Out, Member.Free5);
        return TSheetCoder::Put(Out, End(Member));
    }

    // The bytes Put writes for the row, without writing them. Notes the
    // texts' lengths in Plan's widths and the rate used in RatesUsed.
    template <typename TRecord>
    std::size_t Length(const TRecord& Member, std::uint64_t Row, TSheetPlan& Plan,
                       std::uint32_t& RatesUsed) const noexcept {
        std::size_t Digits = 1;
        for (std::uint64_t Rest = Row / 10; Rest != 0; Rest /= 10)
            ++Digits;
        const std::size_t Rate = RateOf(Member);
        RatesUsed |= std::uint32_t{1} << Rate;
        return RowOpen.size() + Digits + RowOpenEnd.size() +
               FieldLength(Member.Nachname, Plan.Widths[0]) +
               FieldLength(Member.Vorname, Plan.Widths[1]) +
               FieldLength(Member.Free1, Plan.Widths[2]) +
               FieldLength(Member.Free2, Plan.Widths[3]) +
               FieldLength(Member.Free3, Plan.Widths[4]) +
               FieldLength(Member.Free4, Plan.Widths[5]) +
               FieldLength(Member.Free5, Plan.Widths[6]) + End(Member).size();
    }

private:
    static constexpr std::string_view RowOpen = "<row r=\"";
    static constexpr std::string_view RowOpenEnd = "\">";

    template <typename TRecord> static std::size_t RateOf(const TRecord& Member) noexcept {
        if constexpr (std::is_same_v<TRecord, TMemberRecordMGB>)
            return std::min<std::size_t>(Member.Beitragssatz, RateCount);
        return 0;
    }

    template <typename TRecord> const std::string& End(const TRecord& Member) const noexcept {
        return FEnds[2 * RateOf(Member) + (Member.Bezahlt != 0)];
    }

    template <std::size_t N>
    std::size_t FieldLength(const TShortString<N>& Field, std::uint32_t& Width) const noexcept {
        Width = std::max(Width, static_cast<std::uint32_t>(Field.Text().size()));
        return FCoder.TextLength(Field);
    }

    TSheetCoder FCoder;
    std::array<std::string, 2 * (RateCount + 1)> FEnds;
};
static_assert(RateCount + 1 <= 32, "the rates used fit one mask");

// The header row's names, in column order.
std::vector<std::string_view> ColumnNames(const TSheetColumns& Columns) {
    std::vector<std::string_view> Names = {"Nachname", "Vorname", "Free1", "Free2",
                                           "Free3",    "Free4",   "Free5"};
    if (Columns.RateName)
        Names.push_back("Beitragssatz (Bezeichnung)");
    if (Columns.RateAmount)
        Names.push_back("Beitragssatz (Betrag)");
    if (Columns.Paid)
        Names.push_back("Bezahlt");
    return Names;
}

// The widths the rows' texts cannot tell: the rate columns' from the rates
// used, the paid mark's, and every header name's.
void FinishWidths(TSheetPlan& Plan, const TSheetColumns& Columns, const TRateTable& Rates,
                  std::uint32_t RatesUsed) {
    std::size_t Column = 7;
    std::uint32_t Label = 0, Amount = 0;
    for (std::size_t Rate = 0; Rate <= RateCount; ++Rate)
        if ((RatesUsed >> Rate & 1) != 0) {
            Label = std::max(
                Label, static_cast<std::uint32_t>(RateAt(Rates, Rate).Bezeichnung.Text().size()));
            Amount = std::max(Amount, static_cast<std::uint32_t>(
                                          FormatRateAmount(RateAt(Rates, Rate).Betrag).size()));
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

template <typename TRecord>
void PlanRows(TMemberFileReader& Source, const TSheetColumns& Columns, const TRateTable& Rates,
              const TSheetCancelled& Cancelled, TSheetPlan& Plan) {
    const TRowWriter Rows(Columns, Rates);
    std::uint32_t RatesUsed = 0;
    const std::uint64_t Limit = SheetMemberLimit(Columns.FieldNames);
    std::uint64_t Row = Columns.FieldNames ? 1 : 0;
    TRecord Member;
    while (!Source.AtEnd()) {
        if (Cancelled && Cancelled())
            throw EInOutError(ioCancelled, CancelledText);
        Source.ReadRecord(Member);
        if (++Plan.Members > Limit)
            throw EInOutError(
                EFBIG, SheetTooSmallText(Source.Size() / TRecord::RecordSize, Columns.FieldNames));
        Plan.RowBytes += Rows.Length(Member, ++Row, Plan, RatesUsed);
    }
    FinishWidths(Plan, Columns, Rates, RatesUsed);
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

std::string SheetHead(const TSheetColumns& Columns, const TSheetPlan& Plan) {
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

std::string SheetEnd(const TSheetColumns& Columns, const TSheetPlan& Plan) {
    std::string Out = "</sheetData>";
    if (Columns.FieldNames)
        Out += "<autoFilter ref=\"" + Area(ColumnCount(Columns), Plan.Members + 1) + "\"/>";
    return Out + "</worksheet>";
}

// Writes the rows, continuing Crc over them; answers it.
template <typename TRecord>
std::uint32_t WriteRows(TMemberFileReader& Source, TTextFileWriter& Target,
                        const TSheetColumns& Columns, const TRateTable& Rates,
                        const TSheetPlan& Plan, std::uint32_t Crc) {
    const TRowWriter Rows(Columns, Rates);
    std::uint64_t Members = 0, Bytes = 0;
    std::uint64_t Row = Columns.FieldNames ? 1 : 0;
    TRecord Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        if (++Members > Plan.Members)
            break;
        char* const Start = Target.Reserve(RowRoom);
        char* const End = Rows.Put(Start, Member, ++Row);
        Crc = Crc32(Crc, Start, static_cast<std::size_t>(End - Start));
        Bytes += static_cast<std::uint64_t>(End - Start);
        Target.Commit(End);
    }
    // The header promised this many bytes; others make a broken archive.
    if (Members != Plan.Members || Bytes != Plan.RowBytes)
        throw EInOutError(EIO, MemberFileChangedText);
    return Crc;
}

} // namespace

TSheetPlan PlanSheet(TMemberFileReader& Source, MemberFormat Format, const TSheetColumns& Columns,
                     const TRateTable& Rates, const TSheetCancelled& Cancelled) {
    TSheetPlan Plan;
    if (Format == mfMGL)
        PlanRows<TMemberRecordMGL>(Source, Columns, Rates, Cancelled, Plan);
    else
        PlanRows<TMemberRecordMGB>(Source, Columns, Rates, Cancelled, Plan);
    return Plan;
}

void WriteWorkbook(TMemberFileReader& Source, TTextFileWriter& Target, MemberFormat Format,
                   const TSheetColumns& Columns, const TRateTable& Rates, const TSheetPlan& Plan) {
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
    Target.Write(Head);
    std::uint32_t Crc = Crc32(0, Head.data(), Head.size());
    if (Format == mfMGL)
        Crc = WriteRows<TMemberRecordMGL>(Source, Target, Columns, Rates, Plan, Crc);
    else
        Crc = WriteRows<TMemberRecordMGB>(Source, Target, Columns, Rates, Plan, Crc);
    Target.Write(End);
    const auto Patch =
        Crc32Patch(Crc32(Crc, End.data(), End.size()), SheetCrc, SheetPatch, ' ', '\t');
    if (!Patch)
        throw EInOutError(EIO); // the unit tests show every CRC reachable
    Target.Write(*Patch);
    Target.Write(Zip.End());
}
