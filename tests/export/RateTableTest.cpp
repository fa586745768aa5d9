// The rate file loader: which file it takes, what it fills the table with,
// and when it tells the user.
#include "RateTable.h"
#include "Fixtures.h"
#include "MessageBoxLog.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace mgxtest;

namespace {

// The entry RateTable holds for an index, as the export finds it.
const TRateEntry& RateFor(std::uint8_t Beitragssatz) {
    return RateFor(RateTable, Beitragssatz);
}

const std::vector<TRate> Rates = {
    {0, "Beitragsfrei"},
    {1500, "Voll"},
    {750, "Ermäßigt"},
    {1500, "Jugend"},
    {0x0102, "Byte-Test"},
    {65535, "Höchstsatz"},
    {1, ""},
    {99, "Familie"},
    {100, "Förderer"},
    {1250, "Passiv"},
    {4200, "Senioren"},
    {5, "Ehrenmitglied"},
    {6, "Sechs"},
    {7, "Sieben"},
    {8, "Acht"},
    {9, "Neun"},
    {10, "Zehn"},
    {11, "Elf"},
    {12, "Zwölf"},
    {13, "Dreizehn"},
    {2000, std::string(41, 'Z')},
};

void ExpectTableHolds(const std::vector<TRate>& Expected) {
    for (std::size_t I = 0; I < RateCount; ++I) {
        EXPECT_EQ(RateTable[I].Betrag, Expected[I].Betrag) << "entry " << I;
        EXPECT_EQ(RateTable[I].Bezeichnung.Text(), Expected[I].Bezeichnung) << "entry " << I;
    }
}

void ExpectFallback() {
    for (std::size_t I = 0; I < RateCount; ++I) {
        EXPECT_EQ(RateTable[I].Betrag, 0) << "entry " << I;
        EXPECT_EQ(RateTable[I].Bezeichnung.Text(), "Lesefehler!") << "entry " << I;
    }
}

const TMessage RateMessage{"Die Beitragssätze ließen sich nicht einlesen!", "Fehler",
                           TMessageBoxStyle::mbError};

class RateTableTest : public ::testing::Test {
protected:
    // Starts every test from a table that is neither the fallback nor the
    // file's contents, so a load that leaves it alone is noticed.
    void SetUp() override {
        for (auto& Entry : RateTable) {
            Entry = TRateEntry{};
            Entry.Betrag = 4711;
        }
    }
    TTempDir Dir;
    TMessageLog Log;
};

TEST_F(RateTableTest, ReadsTheFirst924BytesLittleEndian) {
    const std::string Table = RateFileBytes(Rates);
    ASSERT_EQ(Table.size(), 924u);
    struct TCase {
        const char* Label;
        std::string Bytes;
    };
    // Bytes behind the table differ from it, so reading from the wrong place
    // shows.
    const TCase Cases[] = {
        {"924 bytes", Table},
        {"2000 bytes", Table + std::string(2000 - 924, '\x5A')},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        SetUp();
        WriteBytes(Dir / "M.BTR", C.Bytes);
        LoadRateTable(Dir / "M", Log.Box());
        ExpectTableHolds(Rates);
        EXPECT_TRUE(Log.Calls.empty());
    }
}

// A rate file that exists but cannot be read whole is reported, and no part
// of it survives in the table.
TEST_F(RateTableTest, ShortFileGivesMessageAndWholeFallback) {
    const std::string Table = RateFileBytes(Rates);
    for (const std::size_t Size : {std::size_t{923}, std::size_t{0}, std::size_t{44}}) {
        SCOPED_TRACE(Size);
        SetUp();
        Log.Calls.clear();
        WriteBytes(Dir / "M.BTR", Table.substr(0, Size));
        LoadRateTable(Dir / "M", Log.Box());
        EXPECT_EQ(Log.Calls, std::vector<TMessage>{RateMessage});
        ExpectFallback();
    }
}

TEST_F(RateTableTest, MissingFileOrFolderGivesSilentFallback) {
    std::filesystem::create_directory(Dir / "Ordner.BTR");
    for (const std::string& Base : {Dir / "Fehlt", Dir / "Ordner", Dir / "nicht/da/M"}) {
        SCOPED_TRACE(Base);
        SetUp();
        LoadRateTable(Base, Log.Box());
        EXPECT_TRUE(Log.Calls.empty());
        ExpectFallback();
    }
}

// Files only POSIX makes unreadable: a FIFO, and permission bits for a
// process without root (Wine, run as root, opens a file whatever they say).
#if !defined(_WIN32)

// A FIFO exists as a file but yields no bytes: unreadable for root as well.
TEST_F(RateTableTest, UnreadableFifoGivesMessageAndFallback) {
    ASSERT_EQ(mkfifo((Dir / "M.BTR").c_str(), 0644), 0);
    LoadRateTable(Dir / "M", Log.Box());
    EXPECT_EQ(Log.Calls, std::vector<TMessage>{RateMessage});
    ExpectFallback();
}

// chmod 000 stops everyone but root, so the load runs in a child process
// that has given up root.
TEST_F(RateTableTest, FileWithoutReadRightGivesMessageAndFallback) {
    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
    chmod((Dir / "M.BTR").c_str(), 0);
    Dir.OpenToEveryone();
    const auto Result = RunWithoutRoot([&] {
        LoadRateTable(Dir / "M", Log.Box());
        const bool Fallback =
            RateTable[1].Bezeichnung.Text() == "Lesefehler!" && RateTable[5].Betrag == 0;
        return std::string(Log.Calls == std::vector<TMessage>{RateMessage} ? "message" : "") +
               (Fallback ? " fallback" : "");
    });
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, "message fallback");
}

// The loader only reads: a write-protected rate file loads without a message.
TEST_F(RateTableTest, WriteProtectedFileLoads) {
    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
    chmod((Dir / "M.BTR").c_str(), 0444);
    Dir.OpenToEveryone();
    const auto Result = RunWithoutRoot([&] {
        LoadRateTable(Dir / "M", Log.Box());
        const bool Loaded =
            RateTable[2].Bezeichnung.Text() == "Ermäßigt" && RateTable[5].Betrag == 65535;
        return std::string(Log.Calls.empty() ? "no message" : "message") +
               (Loaded ? " loaded" : "");
    });
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, "no message loaded");
}

#endif

TEST(RateBaseName, CutsTheLastFourCharacters) {
    struct TCase {
        const char* Member;
        const char* Base;
    };
    const TCase Cases[] = {
        {"/daten/MITGLIED.MGB", "/daten/MITGLIED"},
        {"/daten/x.mgb", "/daten/x"},
        {"/daten/LISTEMGB", "/daten/LIST"},
        {"x.MGB", "x"},
        {"AMGB", ""},
        {"MGB", ""},
        {"", ""},
        {"/daten/Müllerß.MGB", "/daten/Müllerß"},
        {"/daten/Mitglied€MGB", "/daten/Mitglied"}, // '€' is one character of three bytes
        // Names in a single-byte code page are cut by bytes, even where a byte
        // looks like the tail of a UTF-8 sequence.
        {"/daten/x\xB5MGB", "/daten/x"},
        {"/daten/\xE4\xB5MGB", "/daten/\xE4"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(RateBaseName(C.Member), C.Base) << C.Member;
}

// The rate file for a member file: base name + ".BTR" in upper case, found
// also when the folder holds it in another letter case.
TEST_F(RateTableTest, RateFileForMemberFileNames) {
    struct TCase {
        const char* Member;
        const char* RateFile; // the one file written in the folder
    };
    const TCase Cases[] = {
        {"MITGLIED.MGB", "MITGLIED.BTR"},
        {"x.mgb", "x.BTR"},
        {"LISTEMGB", "LIST.BTR"},
        {"Verein.MGB", "verein.btr"}, // written on Windows, copied as it was
        {"Verein.MGB", "VEREIN.Btr"},
        {"Förderverein.MGB", "FÖRDERVEREIN.BTR"}, // letters beyond ASCII fold too
        {"ÖL.MGB", "öl.btr"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Member + std::string(" -> ") + C.RateFile);
        TTempDir Folder;
        WriteBytes(Folder / C.RateFile, RateFileBytes(Rates));
        SetUp();
        LoadRateTable(RateBaseName(Folder / C.Member), Log.Box());
        EXPECT_TRUE(Log.Calls.empty());
        ExpectTableHolds(Rates);
    }
}

// Only a file system that tells letter case apart holds both names at once.
#if !defined(_WIN32)
// Where the exact name exists, it wins over one that differs in letter case;
// of several that differ only in case, the first in byte order is taken, so
// the choice does not depend on the order the folder lists them in.
TEST_F(RateTableTest, ExactNameWinsOverOtherCase) {
    std::vector<TRate> Other = Rates;
    Other[1].Bezeichnung = "Anderer Satz";
    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
    WriteBytes(Dir / "m.btr", RateFileBytes(Other));
    LoadRateTable(Dir / "M", Log.Box());
    ExpectTableHolds(Rates);
    EXPECT_EQ(RateFileName(Dir / "M"), Dir / "M.BTR");
    EXPECT_EQ(RateFileName(Dir / "m"), Dir / "M.BTR");
    EXPECT_EQ(RateFileName(Dir / "Q"), Dir / "Q.BTR");
}
#endif

// Member file names of four characters or fewer leave an empty base name:
// the rate file is ".BTR" in the working folder.
TEST_F(RateTableTest, ShortMemberNameUsesDotBTR) {
    WriteBytes(Dir / ".BTR", RateFileBytes(Rates));
    const TWorkingDir InDir(Dir.Path());
    for (const char* Member : {"AMGB", "MGB", "a.b"}) {
        SCOPED_TRACE(Member);
        SetUp();
        LoadRateTable(RateBaseName(Member), Log.Box());
        EXPECT_TRUE(Log.Calls.empty());
        ExpectTableHolds(Rates);
    }
}

TEST_F(RateTableTest, IndexBeyondTheTableGivesTheFallbackEntry) {
    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
    LoadRateTable(Dir / "M", Log.Box());
    EXPECT_EQ(RateFor(20).Bezeichnung.Text(), std::string(41, 'Z'));
    EXPECT_EQ(RateFor(20).Betrag, 2000);
    for (const int Index : {21, 22, 128, 255}) {
        EXPECT_EQ(RateFor(static_cast<std::uint8_t>(Index)).Bezeichnung.Text(), "Lesefehler!");
        EXPECT_EQ(RateFor(static_cast<std::uint8_t>(Index)).Betrag, 0);
    }
}

TEST_F(RateTableTest, LabelLengthAboveCapacityIsClipped) {
    std::string Table = RateFileBytes(Rates);
    Table[44 * 20 + 2] = static_cast<char>(200); // the last entry: would run past the table
    Table[44 * 3 + 2] = static_cast<char>(42);   // would take entry 4's Betrag bytes
    WriteBytes(Dir / "M.BTR", Table);
    LoadRateTable(Dir / "M", Log.Box());
    EXPECT_EQ(RateFor(20).Bezeichnung.Text(), std::string(41, 'Z'));
    EXPECT_EQ(RateFor(3).Bezeichnung.Text(), "Jugend" + std::string(41 - 6, '~'));
}

// The table keeps what the last load left, until the next load.
TEST_F(RateTableTest, KeepsWhatTheLastLoadLeft) {
    WriteBytes(Dir / "A.BTR", RateFileBytes(Rates));
    LoadRateTable(Dir / "A", Log.Box());
    ExpectTableHolds(Rates);
    LoadRateTable(Dir / "Fehlt", Log.Box());
    ExpectFallback();
    LoadRateTable(Dir / "A", Log.Box());
    ExpectTableHolds(Rates);
    WriteBytes(Dir / "Kurz.BTR", "kurz");
    LoadRateTable(Dir / "Kurz", Log.Box());
    ExpectFallback();
    EXPECT_EQ(Log.Calls, std::vector<TMessage>{RateMessage});
}

} // namespace
