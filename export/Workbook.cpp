#include "Workbook.h"

#include "CaseFold.h"
#include "Cp1252.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "Zip.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

bool NamesWorkbook(std::string_view FileName) {
    FileName = fsys::SavedName(FileName);
    constexpr std::string_view Extension = ".xlsx";
    if (FileName.size() < Extension.size())
        return false;
    const std::string_view End = FileName.substr(FileName.size() - Extension.size());
    return SameIgnoringCase(End, Extension);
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
// The texts of the cells.

// XML 1.0 has no place for the control characters but tab, LF and CR; the
// format writes them as _xHHHH_.
bool Escaped(unsigned char Byte) {
    return Byte < 0x20 && Byte != '\t' && Byte != '\n' && Byte != '\r';
}

bool IsHex(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

bool IsSpace(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// Whether the written text would hold an escape from the underscore at I
// on: "_x", one to four hex digits, then an underscore of the text or the
// one that begins the escape of the byte after them. The format's escape
// has four digits and a small x, but LibreOffice reads "_xA_" as LF and
// SheetJS "_X0041_" as "A". Its underscore is then escaped itself, as
// "_x005F_", which stands for "_" wherever it is.
bool LooksEscaped(std::string_view Text, std::size_t I) {
    if (I + 3 >= Text.size() || (Text[I + 1] != 'x' && Text[I + 1] != 'X'))
        return false;
    std::size_t After = I + 2;
    while (After < Text.size() && After < I + 6 && IsHex(Text[After]))
        ++After;
    return After > I + 2 && After < Text.size() &&
           (Text[After] == '_' || Escaped(static_cast<unsigned char>(Text[After])));
}

// What each Windows-1252 byte of a text becomes: its UTF-8 bytes, or the
// character reference or escape that stands for it.
class TTextCoder {
public:
    TTextCoder() {
        for (std::size_t B = 0; B < FCodes.size(); ++B) {
            const auto Byte = static_cast<unsigned char>(B);
            if (Escaped(Byte)) {
                constexpr char Hex[] = "0123456789ABCDEF";
                FCodes[B] = std::string("_x00") + Hex[Byte >> 4] + Hex[Byte & 15] + "_";
            } else if (Byte == '\r')
                // A CR in the text is read as LF. XML's own reference keeps
                // it for every reader, also for those that leave the
                // format's _x000D_ undone.
                FCodes[B] = "&#13;";
            else if (Byte == '<')
                FCodes[B] = "&lt;";
            else if (Byte == '>')
                FCodes[B] = "&gt;";
            else if (Byte == '&')
                FCodes[B] = "&amp;";
            else
                FCodes[B] = Cp1252ToUtf8(std::string(1, static_cast<char>(Byte)));
            FPlain[B] = FCodes[B].size() == 1 && Byte != '_';
        }
    }

    // Appends Text's characters.
    void Put(std::string& Out, std::string_view Text) const {
        std::size_t Run = 0; // where the bytes copied as they are begin
        for (std::size_t I = 0; I < Text.size(); ++I) {
            const auto Byte = static_cast<unsigned char>(Text[I]);
            if (FPlain[Byte])
                continue;
            Out.append(Text.data() + Run, I - Run);
            Run = I + 1;
            if (Byte == '_' && LooksEscaped(Text, I))
                Out += "_x005F_";
            else
                Out += FCodes[Byte];
        }
        Out.append(Text.data() + Run, Text.size() - Run);
    }

    // Leading or trailing white space is kept only when the text says so.
    static bool KeepsSpace(std::string_view Text) {
        return !Text.empty() && (IsSpace(Text.front()) || IsSpace(Text.back()));
    }

private:
    std::array<std::string, 256> FCodes;
    std::array<bool, 256> FPlain{};
};

// ---------------------------------------------------------------------------
// The columns.

static_assert(TextColumnCount == TMemberRecordMGL::TextCount);

std::array<std::string_view, TextColumnCount> Texts(const TMemberRecordMGL& M) {
    return {M.Nachname.Text(), M.Vorname.Text(), M.Free1.Text(), M.Free2.Text(),
            M.Free3.Text(),    M.Free4.Text(),   M.Free5.Text()};
}

// An amount of hundredths as the number a cell holds: 2500 gives "25",
// 1250 "12.5", 7 "0.07".
std::string AmountNumber(std::uint64_t Betrag) {
    std::string Text = std::to_string(Betrag / 100);
    if (Betrag % 100 != 0) {
        Text += '.';
        Text += static_cast<char>('0' + Betrag % 100 / 10);
        if (Betrag % 10 != 0)
            Text += static_cast<char>('0' + Betrag % 10);
    }
    return Text;
}

// ---------------------------------------------------------------------------
// The member file's records, read the same way by both passes.

// A digest of every record's bytes, in order: the second pass must find the
// members the first one measured.
class TDigest {
public:
    void Add(const unsigned char* Bytes, std::size_t Size) noexcept {
        for (std::size_t I = 0; I < Size; ++I)
            FValue = (FValue ^ Bytes[I]) * 0x100000001B3;
    }
    std::uint64_t Value() const noexcept { return FValue; }

private:
    std::uint64_t FValue = 0xCBF29CE484222325;
};

// Reads the next member into Member and adds its bytes to Digest. An .MGL
// record leaves Member's Beitragssatz at 0.
void ReadMember(TMemberFileReader& Source, MemberFormat Format, TMemberRecordMGB& Member,
                TDigest& Digest) {
    const unsigned char* const Bytes = Source.ReadRecordInPlace(Format);
    Digest.Add(Bytes, RecordSizeOf(Format));
    if (Format == mfMGB)
        Member.Decode(Bytes);
    else
        static_cast<TMemberRecordMGL&>(Member).Decode(Bytes);
}

// Asked whether to stop at every this many members: often enough for a
// waiting user, seldom enough to cost nothing.
constexpr std::uint64_t CancelEvery = 256;

// ---------------------------------------------------------------------------
// The rows.

constexpr std::string_view TextClose = "</t></is></c>";

// The rest of a text cell whose start tag is open after its attributes.
void PutInlineText(std::string& Out, const TTextCoder& Coder, std::string_view Text) {
    Out += TTextCoder::KeepsSpace(Text) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                        : " t=\"inlineStr\"><is><t>";
    Coder.Put(Out, Text);
    Out += TextClose;
}

class TRowWriter {
public:
    TRowWriter(const TColumns& Columns, const TRateTable& Rates)
        : FColumns(Columns), FRates(Rates) {}

    // The header row, row 1.
    void PutHeader(std::string& Out) const {
        Out += "<row r=\"1\">";
        char Column = 'A';
        for (const std::string_view Name : ColumnNames(FColumns)) {
            Out += "<c r=\"";
            Out += Column++;
            Out += "1\" t=\"inlineStr\" s=\"1\"><is><t>";
            Out += Name;
            Out += TextClose;
        }
        Out += "</row>";
    }

    // A member's row; its empty texts are left out.
    void Put(std::string& Out, std::uint64_t Row, const TMemberRecordMGB& Member,
             MemberFormat Format) const {
        std::array<char, 24> Digits;
        const std::string_view Number(
            Digits.data(),
            static_cast<std::size_t>(std::to_chars(Digits.begin(), Digits.end(), Row).ptr -
                                     Digits.data()));
        Out += "<row r=\"";
        Out += Number;
        Out += "\">";
        char Column = 'A';
        for (const std::string_view Text : Texts(Member))
            PutText(Out, Column++, Number, Text);
        const TRateEntry& Rate =
            RateFor(FRates, Format == mfMGB ? Member.Beitragssatz : std::uint8_t{0});
        if (FColumns.RateName)
            PutText(Out, Column++, Number, Rate.Bezeichnung.Text());
        if (FColumns.RateAmount) {
            PutOpen(Out, Column++, Number);
            Out += "\" s=\"2\"><v>";
            Out += AmountNumber(Rate.Betrag);
            Out += "</v></c>";
        }
        if (FColumns.Paid)
            PutText(Out, Column++, Number, Member.Bezahlt != 0 ? "X" : "");
        Out += "</row>";
    }

private:
    static void PutOpen(std::string& Out, char Column, std::string_view Number) {
        Out += "<c r=\"";
        Out += Column;
        Out += Number;
    }

    void PutText(std::string& Out, char Column, std::string_view Number,
                 std::string_view Text) const {
        if (Text.empty())
            return;
        PutOpen(Out, Column, Number);
        Out += '"';
        PutInlineText(Out, FCoder, Text);
    }

    TColumns FColumns;
    const TRateTable& FRates;
    TTextCoder FCoder;
};

// ---------------------------------------------------------------------------
// The parts around the rows.

// The workbook's sheets, in order: sheet N is the part SheetPath(N).
constexpr std::array<std::string_view, 2> SheetNames = {"Mitglieder", "Beiträge"};

std::string SheetPath(std::size_t N) {
    return "xl/worksheets/sheet" + std::to_string(N) + ".xml";
}

constexpr std::string_view XmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view MainNamespace =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
constexpr std::string_view RelationshipsNamespace =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string ContentTypes() {
    std::string Out =
        std::string(XmlDeclaration) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (std::size_t I = 1; I <= SheetNames.size(); ++I)
        Out += "<Override PartName=\"/" + SheetPath(I) +
               "\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    return Out + "</Types>";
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

// The styles are rId1, sheet N is rId(N+1).
std::string WorkbookRelationships() {
    std::string Out = std::string(XmlDeclaration) +
                      "<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/styles\" Target=\"styles.xml\"/>";
    for (std::size_t I = 1; I <= SheetNames.size(); ++I)
        Out += "<Relationship Id=\"rId" + std::to_string(I + 1) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "worksheet\" Target=\"worksheets/sheet" +
               std::to_string(I) + ".xml\"/>";
    return Out + "</Relationships>";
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
           "<cellXfs count=\"5\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/>"
           "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           // The sums: #,##0.00 (built-in format 4), plain and bold.
           "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"4\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\" applyFont=\"1\"/>"
           "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Standard\" xfId=\"0\" builtinId=\"0\"/>"
           "</cellStyles>"
           "</styleSheet>";
}

// Columns are named by one letter each, here and in the rows.
static_assert(MostColumns <= 26, "a column past Z needs two letters");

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
                      "<bookViews><workbookView/></bookViews><sheets>";
    for (std::size_t I = 1; I <= SheetNames.size(); ++I)
        Out += "<sheet name=\"" + std::string(SheetNames[I - 1]) + "\" sheetId=\"" +
               std::to_string(I) + "\" r:id=\"rId" + std::to_string(I + 1) + "\"/>";
    Out += "</sheets>";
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
    return Out + "</cols><sheetData>";
}

std::string SheetEnd(const TColumns& Columns, const TSheetPlan& Plan) {
    std::string Out = "</sheetData>";
    if (Columns.FieldNames)
        Out += "<autoFilter ref=\"" + Area(ColumnCount(Columns), Plan.Members + 1) + "\"/>";
    return Out + "</worksheet>";
}

// The rows go to the deflater in pieces of about this size.
constexpr std::size_t RowPiece = 32 * 1024;

// ---------------------------------------------------------------------------
// The sheet "Beiträge".

// The cells' styles: as in Styles().
enum : int { csPlain = 0, csBold = 1, csSum = 3, csBoldSum = 4 };

class TSummarySheet {
public:
    explicit TSummarySheet(const TSummary& Summary) {
        const std::vector<std::string_view> Names = SummaryColumnNames(Summary.Format);
        FWidths.assign(Names.size(), 0);
        StartRow();
        for (const std::string_view Name : Names)
            Text(Cp1252Of(Name), csBold);
        if (Summary.Format == mfMGL) {
            StartRow();
            Count(Summary.Total.Members, csPlain);
            Count(Summary.Total.Paid, csPlain);
            Count(Summary.Total.Unpaid(), csPlain);
        } else {
            for (const TSummaryRow& Row : Summary.Rows) {
                StartRow();
                if (Row.Number)
                    Count(*Row.Number, csPlain);
                else
                    Skip();
                Text(Row.Name, csPlain);
                Amount(Row.Betrag, csSum);
                Sums(Row, false);
            }
            StartRow();
            Skip();
            Text(Cp1252Of(SummaryTotalName), csBold);
            Skip();
            Sums(Summary.Total, true);
        }
        FRows += "</row>";
    }

    std::string Xml() const {
        std::string Out = std::string(XmlDeclaration) + "<worksheet " + std::string(MainNamespace) +
                          "><dimension ref=\"" + Area(FWidths.size(), FRow) +
                          "\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                          "<sheetFormatPr defaultRowHeight=\"15\"/><cols>";
        for (std::size_t I = 0; I < FWidths.size(); ++I)
            Out += "<col min=\"" + std::to_string(I + 1) + "\" max=\"" + std::to_string(I + 1) +
                   "\" width=\"" + Width(FWidths[I], false) + "\" customWidth=\"1\"/>";
        return Out + "</cols><sheetData>" + FRows + "</sheetData></worksheet>";
    }

private:
    // The names are ASCII but for umlauts, which Windows-1252 holds.
    static std::string Cp1252Of(std::string_view Utf8) { return *Utf8ToCp1252(Utf8); }

    void StartRow() {
        if (FRow > 0)
            FRows += "</row>";
        FRows += "<row r=\"" + std::to_string(++FRow) + "\">";
        FColumn = 0;
    }
    void Skip() { ++FColumn; }

    // Opens cell FColumn of this row with its style; Shown is how many
    // characters it shows, for the column's width.
    void Open(int Style, std::size_t Shown) {
        FWidths[FColumn] = std::max(FWidths[FColumn], static_cast<std::uint32_t>(Shown));
        FRows += "<c r=\"";
        FRows += static_cast<char>('A' + FColumn++);
        FRows += std::to_string(FRow) + "\"";
        if (Style != csPlain)
            FRows += " s=\"" + std::to_string(Style) + "\"";
    }
    void Text(const std::string& Cp1252, int Style) {
        Open(Style, Cp1252.size());
        PutInlineText(FRows, FCoder, Cp1252);
    }
    void Count(std::uint64_t N, int Style) {
        const std::string Digits = std::to_string(N);
        Open(Style, Digits.size());
        FRows += "><v>" + Digits + "</v></c>";
    }
    void Amount(std::uint64_t Cents, int Style) {
        // Shown with a thousands separator every three digits.
        const std::size_t Shown = FormatCents(Cents).size();
        Open(Style, Shown + (Shown - 4) / 3);
        FRows += "><v>" + AmountNumber(Cents) + "</v></c>";
    }
    void Sums(const TSummaryRow& Row, bool Total) {
        Count(Row.Members, Total ? csBold : csPlain);
        Count(Row.Paid, Total ? csBold : csPlain);
        for (const std::uint64_t Cents : {Row.Due, Row.PaidSum, Row.Open()})
            Amount(Cents, Total ? csBoldSum : csSum);
    }

    TTextCoder FCoder;
    std::string FRows;
    std::uint64_t FRow = 0;
    std::size_t FColumn = 0;
    std::vector<std::uint32_t> FWidths;
};

} // namespace

TSheetPlan PlanSheet(TMemberFileReader& Source, MemberFormat Format, const TColumns& Columns,
                     const TRateTable& Rates, const TSheetCancelled& Cancelled) {
    TSheetPlan Plan;
    TDigest Digest;
    TMemberRecordMGB Member;
    const std::uint64_t Limit = SheetMemberLimit(Columns.FieldNames);
    // The rates the members use, one bit each; the last stands for every
    // index beyond the table.
    std::uint32_t RatesUsed = 0;
    TSummaryCounter Summary(Format, Rates);
    static_assert(RateCount + 1 <= 32, "the rates used fit one mask");
    for (std::uint64_t Read = 0; !Source.AtEnd(); ++Read) {
        if (Read % CancelEvery == 0 && Cancelled && Cancelled())
            throw EInOutError(ioCancelled, CancelledText);
        ReadMember(Source, Format, Member, Digest);
        Summary.Add(Member.Beitragssatz, Member.Bezahlt != 0);
        if (Columns.UnpaidOnly && Member.Bezahlt != 0)
            continue;
        if (++Plan.Members > Limit)
            throw EInOutError(
                EFBIG, SheetTooSmallText(Source.Size() / RecordSizeOf(Format), Columns.FieldNames));
        const auto MemberTexts = Texts(Member);
        for (std::size_t I = 0; I < TextColumnCount; ++I)
            Plan.Widths[I] =
                std::max(Plan.Widths[I], static_cast<std::uint32_t>(MemberTexts[I].size()));
        RatesUsed |= std::uint32_t{1} << std::min<std::size_t>(Member.Beitragssatz, RateCount);
    }
    Plan.Digest = Digest.Value();
    Plan.Summary = Summary.Result();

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
    return Plan;
}

void WriteWorkbook(TMemberFileReader& Source, TTextFileWriter& Target, MemberFormat Format,
                   const TColumns& Columns, const TRateTable& Rates, const TSheetPlan& Plan) {
    const std::size_t Count = ColumnCount(Columns);
    TZipWriter Zip(Target);
    Zip.Add("[Content_Types].xml", ContentTypes());
    Zip.Add("_rels/.rels", PackageRelationships());
    Zip.Add("xl/workbook.xml",
            Workbook(Count, Plan.Members + Columns.FieldNames, Columns.FieldNames));
    Zip.Add("xl/_rels/workbook.xml.rels", WorkbookRelationships());
    Zip.Add("xl/styles.xml", Styles());

    Zip.Begin(SheetPath(1));
    const TRowWriter Rows(Columns, Rates);
    std::string Piece = SheetHead(Columns, Plan);
    Piece.reserve(2 * RowPiece);
    if (Columns.FieldNames)
        Rows.PutHeader(Piece);
    TDigest Digest;
    TMemberRecordMGB Member;
    std::uint64_t Members = 0;
    for (std::uint64_t Read = 0; !Source.AtEnd(); ++Read) {
        if (Read % CancelEvery == 0)
            Target.CheckCancelled();
        ReadMember(Source, Format, Member, Digest);
        if (Columns.UnpaidOnly && Member.Bezahlt != 0)
            continue;
        // The sheet's head gave Plan's rows and widths.
        if (++Members > Plan.Members)
            throw EInOutError(EIO, MemberFileChangedText);
        Rows.Put(Piece, Members + Columns.FieldNames, Member, Format);
        if (Piece.size() >= RowPiece) {
            Zip.Write(Piece);
            Piece.clear();
        }
    }
    if (Members != Plan.Members || Digest.Value() != Plan.Digest)
        throw EInOutError(EIO, MemberFileChangedText);
    Piece += SheetEnd(Columns, Plan);
    Zip.Write(Piece);
    Zip.End();
    Zip.Add(SheetPath(2), TSummarySheet(Plan.Summary).Xml());
    Zip.Finish();
}
