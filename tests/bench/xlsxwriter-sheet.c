/* The benchmark's other writer of workbooks: the sheet "Mitglieder" of an
 * .MGB member file, with every column, written by libxlsxwriter in its
 * constant-memory mode at its default compression, the way the export
 * writes it: a bold, frozen header with an autofilter, every text a text
 * cell, the amount a number with 0.00, X or nothing for paid, and the
 * column widths of the longest texts (a first pass over the member file).
 * Built by tests/bench/run-bench only.
 *
 *   xlsxwriter-sheet MEMBERS.MGB RATES.BTR TARGET.xlsx
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

/* Turns fixed-size member records into worksheet rows, with the rates loaded into memory first.
   The member file is read twice in blocks: the first pass gathers the row count and the widest
   text per column, which the sheet's setup takes, and the second writes the cells. Both passes
   clamp lengths and rate numbers alike, so the widths fit what is written. Texts go through Utf8
   on their way into the sheet, since the files hold single-byte characters. */
enum { RecordSize = 174, RateSize = 44, RateCount = 21, Columns = 10 };
/* Longest text of each name and free field in bytes. Each field also has a length byte in front,
   so the seven take 2 * 21 + 5 * 26 = 172 bytes, which puts the paid flag at offset 172 and the
   rate number at 173. */
static const int Capacity[7] = {20, 20, 25, 25, 25, 25, 25};
static const char* Names[Columns] = {"Nachname",
                                     "Vorname",
                                     "Free1",
                                     "Free2",
                                     "Free3",
                                     "Free4",
                                     "Free5",
                                     "Beitragssatz (Bezeichnung)",
                                     "Beitragssatz (Betrag)",
                                     "Bezahlt"};

/* Windows-1252's 0x80 to 0x9F; the five it leaves undefined stay C1. */
static const unsigned short High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

/* Out needs 3 * Length + 1 bytes, as one input byte becomes at most three. Byte 0xDF gives C3 9F;
   0x80 is looked up as 0x20AC and gives E2 82 AC. */
static void Utf8(const unsigned char* Text, int Length, char* Out) {
    for (int I = 0; I < Length; ++I) {
        unsigned Code = Text[I] >= 0x80 && Text[I] < 0xA0 ? High[Text[I] - 0x80] : Text[I];
        if (Code < 0x80)
            *Out++ = (char)Code;
        else if (Code < 0x800) {
            *Out++ = (char)(0xC0 | Code >> 6);
            *Out++ = (char)(0x80 | (Code & 0x3F));
        } else {
            *Out++ = (char)(0xE0 | Code >> 12);
            *Out++ = (char)(0x80 | (Code >> 6 & 0x3F));
            *Out++ = (char)(0x80 | (Code & 0x3F));
        }
    }
    *Out = 0;
}

struct TRate {
    double Amount;
    char Label[3 * 41 + 1];
    /* Counted in characters before the conversion, so it serves as a column width; the UTF-8 label
       may be longer in bytes. */
    int Length;
};

int main(int Argc, char** Argv) {
    if (Argc != 4) {
        fprintf(stderr, "Aufruf / usage: %s MEMBERS.MGB RATES.BTR TARGET.xlsx\n", Argv[0]);
        return 64;
    }
    /* The extra last entry stands in for rate numbers outside the table; its amount stays 0 from
       this initializer. */
    struct TRate Rates[RateCount + 1] = {{0}};
    FILE* RateFile = fopen(Argv[2], "rb");
    unsigned char Raw[RateCount * RateSize];
    if (!RateFile || fread(Raw, 1, sizeof Raw, RateFile) != sizeof Raw) {
        perror(Argv[2]);
        return 1;
    }
    fclose(RateFile);
    for (int R = 0; R < RateCount; ++R) {
        const unsigned char* E = Raw + R * RateSize;
        /* The amount is stored low byte first in hundredths: C4 09 is 2500, hence 25.00. */
        Rates[R].Amount = (E[0] | E[1] << 8) / 100.0;
        Rates[R].Length = E[2] > 41 ? 41 : E[2];
        Utf8(E + 3, Rates[R].Length, Rates[R].Label);
    }
    strcpy(Rates[RateCount].Label, "Lesefehler!");
    Rates[RateCount].Length = 11;

    FILE* Source = fopen(Argv[1], "rb");
    if (!Source) {
        perror(Argv[1]);
        return 1;
    }
    static unsigned char Block[RecordSize * 1024];
    /* The first pass: the members and the widths. */
    unsigned Width[Columns] = {0};
    long Members = 0;
    size_t Got;
    for (int C = 0; C < Columns; ++C)
        Width[C] = strlen(Names[C]);
    /* fread counts whole records only, so an incomplete one at the end of the file adds no row. */
    while ((Got = fread(Block, RecordSize, 1024, Source)) > 0)
        for (size_t M = 0; M < Got; ++M) {
            const unsigned char* Record = Block + M * RecordSize;
            int At = 0;
            for (int C = 0; C < 7; ++C) {
                /* A length byte above the capacity would reach into the next field; 200 in the
                   first field counts as 20. */
                const unsigned Length = Record[At] > Capacity[C] ? Capacity[C] : Record[At];
                if (Length > Width[C])
                    Width[C] = Length;
                /* Fields have fixed places, so the step is the capacity plus the length byte,
                   however short the text is. */
                At += Capacity[C] + 1;
            }
            /* Valid numbers are 0 to 20; anything higher lands on the "Lesefehler!" entry at 21. */
            const int Rate = Record[173] > RateCount ? RateCount : Record[173];
            if ((unsigned)Rates[Rate].Length > Width[7])
                Width[7] = Rates[Rate].Length;
            ++Members;
        }

    lxw_workbook_options Options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook* Book = workbook_new_opt(Argv[3], &Options);
    lxw_worksheet* Sheet = workbook_add_worksheet(Book, "Mitglieder");
    lxw_format* Bold = workbook_add_format(Book);
    format_set_bold(Bold);
    lxw_format* Amount = workbook_add_format(Book);
    format_set_num_format(Amount, "0.00");
    for (int C = 0; C < Columns; ++C)
        worksheet_set_column(Sheet, C, C, Width[C] + 3, NULL);
    worksheet_freeze_panes(Sheet, 1, 0);
    /* The header is row 0, so the last member's row index equals Members. */
    worksheet_autofilter(Sheet, 0, 0, Members, Columns - 1);
    for (int C = 0; C < Columns; ++C)
        worksheet_write_string(Sheet, 0, C, Names[C], Bold);

    /* The second pass: the rows. */
    rewind(Source);
    /* Declared outside the loops so that numbering runs on across blocks. Constant-memory mode
       needs ascending rows, because a row is flushed once a later one begins. */
    lxw_row_t Row = 1;
    char Text[3 * 25 + 1];
    while ((Got = fread(Block, RecordSize, 1024, Source)) > 0)
        for (size_t M = 0; M < Got; ++M, ++Row) {
            const unsigned char* Record = Block + M * RecordSize;
            int At = 0;
            for (int C = 0; C < 7; ++C) {
                const int Length = Record[At] > Capacity[C] ? Capacity[C] : Record[At];
                if (Length > 0) {
                    Utf8(Record + At + 1, Length, Text);
                    worksheet_write_string(Sheet, Row, C, Text, NULL);
                }
                At += Capacity[C] + 1;
            }
            const int Rate = Record[173] > RateCount ? RateCount : Record[173];
            if (Rates[Rate].Length > 0)
                worksheet_write_string(Sheet, Row, 7, Rates[Rate].Label, NULL);
            worksheet_write_number(Sheet, Row, 8, Rates[Rate].Amount, Amount);
            if (Record[172] != 0)
                worksheet_write_string(Sheet, Row, 9, "X", NULL);
        }
    fclose(Source);
    /* The workbook is assembled and written to the target here, so a target that cannot be written
       shows up only now. */
    const lxw_error Error = workbook_close(Book);
    if (Error != LXW_NO_ERROR) {
        fprintf(stderr, "%s: %s\n", Argv[3], lxw_strerror(Error));
        return 1;
    }
    return 0;
}
