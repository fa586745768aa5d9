// Faults the system itself produces, no injection: a full device, a folder
// that refuses new files, a target that is really the member file, and
// member files that are no regular readable file.
#include "FaultFixtures.h"
#include "FaultInjection.h"

#include "InOutError.h"
#include "RateTable.h"
#include "TextExport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr int Members = 300;

// The error code the export raised, or 0 when it raised none.
int ErrorCodeOf(const TExportOptions& Options, TMessageLog& Log, std::string* Text = nullptr) {
    try {
        ExportMemberFile(Options, Log.AnswerYes());
    } catch (const EInOutError& Error) {
        if (Text)
            *Text = Error.what();
        return Error.ErrorCode();
    }
    return 0;
}

// What an export without root gives: its error code and text, and every
// message it showed. The child checks its own descriptors, since the
// parent's cannot show what the child left open.
std::optional<std::string> ExportWithoutRoot(const TExportOptions& Options) {
    return RunWithoutRoot([&] {
        const auto Before = OpenDescriptors();
        TMessageLog Log;
        std::string Text;
        std::string Result = std::to_string(ErrorCodeOf(Options, Log, &Text));
        if (!Text.empty())
            Result += " " + Text;
        for (const TMessage& Message : Log.Calls)
            Result += " / " + Message.Caption + ": " + Message.Text;
        if (OpenDescriptors() != Before)
            Result += " / descriptors left open";
        return Result;
    });
}

// The files a test hands to the child without root.
void HandOver(std::initializer_list<fs::path> Paths) {
    const TUnprivilegedUser Nobody = UnprivilegedUser();
    for (const fs::path& Path : Paths)
        ASSERT_EQ(chown(Path.c_str(), Nobody.User, Nobody.Group), 0) << Path;
}

class RealFault : public testing::Test {
protected:
    void SetUp() override {
        MemberBytes = MemberFileBytes(mfMGB, Members);
        RateBytes = RateFileBytes();
        WriteBytes(Source, MemberBytes);
        WriteBytes(Folder / "MITGLIED.BTR", RateBytes);
        DescriptorsBefore = OpenDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(ReadBytes(Source), MemberBytes) << "the member file was changed";
        EXPECT_EQ(ReadBytes(Folder / "MITGLIED.BTR"), RateBytes);
        EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
    }

    TTempDir Folder;
    const std::string Source = Folder / "MITGLIED.MGB";
    TBytes MemberBytes, RateBytes;
    std::set<std::string> DescriptorsBefore;
    TMessageLog Log;
};

TEST_F(RealFault, FullDeviceIsReportedAsFull) {
    std::string Text;
    EXPECT_EQ(ErrorCodeOf(AllOptions(Source, "/dev/full"), Log, &Text), ENOSPC);
    EXPECT_EQ(Text, "Der Datenträger ist voll");
}

TEST_F(RealFault, ReadOnlyFolderRefusesTheTarget) {
    const fs::path Locked = fs::path(Folder.Path()) / "gesperrt";
    fs::create_directory(Locked);
    HandOver({fs::path(Folder.Path()), fs::path(Source), fs::path(Folder.Path()) / "MITGLIED.BTR"});
    fs::permissions(fs::path(Folder.Path()), fs::perms(0755));
    fs::permissions(Locked, fs::perms(0555));
    const auto Result = ExportWithoutRoot(AllOptions(Source, (Locked / "MITGLIED.TXT").string()));
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, std::to_string(EACCES) + " Zugriff verweigert");
    EXPECT_FALSE(fs::exists(Locked / "MITGLIED.TXT"));
}

TEST_F(RealFault, FolderAsTargetIsRefusedWithoutQuestion) {
    fs::create_directory(Folder / "ORDNER.TXT");
    std::string Text;
    EXPECT_EQ(ErrorCodeOf(AllOptions(Source, Folder / "ORDNER.TXT"), Log, &Text), EISDIR);
    EXPECT_EQ(Text, "Der Name bezeichnet einen Ordner, keine Datei");
    EXPECT_TRUE(Log.Calls.empty()) << "a folder is no file to overwrite";
    EXPECT_TRUE(fs::is_directory(Folder / "ORDNER.TXT"));
}

// Every other name the member file can be reached by: the export must refuse
// it before emptying anything, though the overwrite question was answered Yes.
struct TOtherName {
    const char* What;
    std::string (*Make)(const fs::path& Folder); // the name, relative to Folder
};

const TOtherName OtherNames[] = {
    {"SymbolicLink",
     [](const fs::path& Folder) {
         fs::create_symlink("MITGLIED.MGB", Folder / "VERWEIS.TXT");
         return std::string("VERWEIS.TXT");
     }},
    {"HardLink",
     [](const fs::path& Folder) {
         fs::create_hard_link(Folder / "MITGLIED.MGB", Folder / "ZWEITNAME.TXT");
         return std::string("ZWEITNAME.TXT");
     }},
    {"DotSlash", [](const fs::path&) { return std::string("./MITGLIED.MGB"); }},
    {"RelativePath",
     [](const fs::path& Folder) { return "../" + Folder.filename().string() + "/MITGLIED.MGB"; }},
};

class MemberUnderOtherName : public RealFault, public testing::WithParamInterface<TOtherName> {};

TEST_P(MemberUnderOtherName, IsNeverEmptied) {
    const std::string Target = GetParam().Make(fs::path(Folder.Path()));
    // The source by its plain name, the target by the other one, both from
    // inside the folder, as a treasurer typing names would have them.
    const fs::path Before = fs::current_path();
    fs::current_path(fs::path(Folder.Path()));
    std::string Text;
    const int Code = ErrorCodeOf(AllOptions("MITGLIED.MGB", Target), Log, &Text);
    fs::current_path(Before);
    EXPECT_EQ(Code, EBUSY);
    EXPECT_EQ(Text, "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei");
    ASSERT_EQ(Log.Calls.size(), 1u);
    EXPECT_EQ(Log.Calls[0].Caption, "Warunung!");
}

INSTANTIATE_TEST_SUITE_P(RealFault, MemberUnderOtherName, testing::ValuesIn(OtherNames),
                         [](const auto& Info) { return std::string(Info.param.What); });

TEST_F(RealFault, MemberFileThatIsAFolderDoesNotExist) {
    fs::create_directory(Folder / "ORDNER.MGB");
    EXPECT_EQ(
        ExportMemberFile(AllOptions(Folder / "ORDNER.MGB", Folder / "ORDNER.TXT"), Log.AnswerYes()),
        TExportOutcome::eoStoppedAtCheck);
    const std::vector<TMessage> Expected = {
        {"Die angegebene Quelldatei existiert nicht!", "Fehler!", TMessageBoxStyle::mbWarning}};
    EXPECT_EQ(Log.Calls, Expected);
    EXPECT_FALSE(fs::exists(Folder / "ORDNER.TXT"));
}

TEST_F(RealFault, MemberFileThatIsAFifoIsRefusedAtOnce) {
    const std::string Fifo = Folder / "ROHR.MGB";
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
    // Without a writer, a blocking open or read would wait for ever.
    std::string Text;
    EXPECT_EQ(ErrorCodeOf(AllOptions(Fifo, Folder / "ROHR.TXT"), Log, &Text), EINVAL);
    EXPECT_EQ(Text, "Die Quelldatei ist keine gewöhnliche Datei");
    EXPECT_FALSE(fs::exists(Folder / "ROHR.TXT"));
}

TEST_F(RealFault, UnreadableMemberFileIsRefusedBeforeTheTargetIsCreated) {
    const std::string Locked = Folder / "GESPERRT.MGB";
    WriteBytes(Locked, MemberBytes);
    fs::permissions(fs::path(Folder.Path()), fs::perms(0777));
    HandOver({fs::path(Locked)});
    fs::permissions(Locked, fs::perms::none);
    const auto Result = ExportWithoutRoot(AllOptions(Locked, Folder / "GESPERRT.TXT"));
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, std::to_string(EACCES) + " Zugriff verweigert");
    EXPECT_FALSE(fs::exists(Folder / "GESPERRT.TXT"));
    fs::permissions(Locked, fs::perms::owner_read);
    EXPECT_EQ(ReadBytes(Locked), MemberBytes);
}

TEST_F(RealFault, UnreadableRateFileGivesTheMessageAndTheFallback) {
    fs::permissions(fs::path(Folder.Path()), fs::perms(0777));
    HandOver({fs::path(Source)});
    const std::string Rates = Folder / "MITGLIED.BTR";
    fs::permissions(Rates, fs::perms::none);
    const auto Result = ExportWithoutRoot(AllOptions(Source, Folder / "MITGLIED.TXT"));
    fs::permissions(Rates, fs::perms::owner_read);
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, "0 / Fehler: Die Beitragssätze ließen sich nicht einlesen!");
    const auto Lines = LinesOf(ReadBytes(Folder / "MITGLIED.TXT"));
    ASSERT_EQ(Lines.size(), Members + 1u);
    for (std::size_t I = 1; I < Lines.size(); ++I)
        EXPECT_NE(Lines[I].find(";Lesefehler!;0,00;"), std::string::npos) << Lines[I];
}

// A rate file that another program rewrites in place while it is read: the
// table is one whole table, never a mixture, or the message says why not.
TEST(RateFileRewritten, WhileReadGivesOneWholeTableOrTheMessage) {
    // Every entry differs between the two, so a mixture shows in any place.
    const auto RatesCalled = [](const std::string& Label, std::uint16_t Base) {
        std::vector<mgxtest::TRate> Rates;
        for (std::size_t I = 0; I < RateCount; ++I)
            Rates.push_back({static_cast<std::uint16_t>(Base + I), Label + std::to_string(I)});
        return mgxtest::RateFileBytes(Rates);
    };
    const std::string Old = RatesCalled("Alt", 100);
    const struct {
        const char* Label;
        int Times; // rewrites, one after each read
        bool Settles;
    } Cases[] = {
        {"once, in the middle of the first read", 1, true},
        {"again after the read that compares", 2, true},
        {"after every read", 100, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        mgxtest::TTempDir Dir;
        const std::string Name = Dir / "S.BTR";
        mgxtest::WriteBytes(Name, Old);
        // Each rewrite brings a table of its own.
        std::vector<std::string> Versions = {Old};
        TRewriteWhileRead Writer("S.BTR", RateTableSize / 2, C.Times, [&] {
            Versions.push_back(
                RatesCalled("Neu", static_cast<std::uint16_t>(900 + 30 * Versions.size())));
            // In place, as a program that saves into the same file does.
            const int Fd = open(Name.c_str(), O_WRONLY);
            ASSERT_GE(Fd, 0);
            const std::string& Bytes = Versions.back();
            ASSERT_EQ(pwrite(Fd, Bytes.data(), Bytes.size(), 0), ssize_t(Bytes.size()));
            close(Fd);
        });
        TMessageLog Log;
        LoadRateFile(Name, Log.Box());
        ASSERT_GE(Writer.Fired(), 1);
        const auto Table = [](const std::string& Bytes) {
            TRateTable Rates;
            for (std::size_t I = 0; I < Rates.size(); ++I)
                Rates[I].Decode(reinterpret_cast<const unsigned char*>(Bytes.data()) +
                                I * TRateEntry::Size);
            return Rates;
        };
        const auto Same = [](const TRateTable& A, const TRateTable& B) {
            for (std::size_t I = 0; I < A.size(); ++I)
                if (A[I].Betrag != B[I].Betrag ||
                    A[I].Bezeichnung.Text() != B[I].Bezeichnung.Text())
                    return false;
            return true;
        };
        const bool Whole = std::any_of(Versions.begin(), Versions.end(),
                                       [&](const auto& V) { return Same(RateTable, Table(V)); });
        if (C.Settles) {
            EXPECT_TRUE(Whole) << RateTable[0].Betrag << " " << RateTable[20].Betrag;
            EXPECT_TRUE(Log.Calls.empty());
        } else {
            TRateTable Fallback;
            Fallback.fill(FallbackRateEntry());
            EXPECT_TRUE(Same(RateTable, Fallback));
            EXPECT_EQ(Log.Calls, (std::vector<TMessage>{
                                     {"Die Beitragssatz-Datei wurde beim Einlesen verändert; die "
                                      "Beitragssätze ließen sich nicht einlesen!",
                                      "Fehler", TMessageBoxStyle::mbError}}));
        }
    }
}

// On a file system that gives a file another identity at every look (a
// network share, FUSE), the checks that look at a file before and after
// opening it tell no change where nobody made one, and still tell a swap.
TEST(UnstableIdentities, NoChangeIsReportedWhereNoneWasMade) {
    const struct {
        const char* Label;
        const char* Target;
        bool TargetExists;
        bool SwapWhileAsked;
        const char* Refusal; // empty: the export completes
    } Cases[] = {
        {"text over an old target", "ZIEL.TXT", true, false, ""},
        {"workbook, new", "ZIEL.xlsx", false, false, ""},
        {"workbook over an old one", "ZIEL.xlsx", true, false, ""},
        {"target swapped while asked", "ZIEL.TXT", true, true,
         "Die Ziel-Datei wurde nach der Prüfung angelegt oder ausgetauscht; es wurde nichts "
         "überschrieben"},
        {"the member file by another name", "./MITGLIED.MGB.", true, false,
         "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie die Quelldatei und ist "
         "womöglich dieselbe Datei"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        mgxtest::TTempDir Dir;
        const std::string Source = Dir / "MITGLIED.MGB";
        const TBytes Member = MemberFileBytes(mfMGB, 40);
        mgxtest::WriteBytes(Source, Member);
        mgxtest::WriteBytes(Dir / "MITGLIED.BTR", RateFileBytes());
        const std::string Target = Dir / C.Target;
        const std::string Reference =
            Dir / (std::string("REFERENZ") +
                   (std::string(C.Target).ends_with(".xlsx") ? ".xlsx" : ".TXT"));
        {
            TMessageLog Log;
            ExportMemberFile(AllOptions(Source, Reference), Log.Box());
        }
        if (C.TargetExists && std::string(C.Target) != "./MITGLIED.MGB.")
            mgxtest::WriteBytes(Target, "alter Inhalt\r\n");
        const std::string TargetName =
            std::string(C.Target) == "./MITGLIED.MGB." ? Dir.Path() + "/./MITGLIED.MGB" : Target;
        TUnstableIdentities Share;
        TMessageLog Log;
        Log.Answer = true;
        const TShowMessageBox Ask = [&](const std::string& Text, const std::string& Caption,
                                        TMessageBoxStyle Style) {
            if (C.SwapWhileAsked)
                mgxtest::WriteBytes(Target, "ein anderer, längerer Inhalt\r\n");
            return Log.Box()(Text, Caption, Style);
        };
        std::string Failure;
        try {
            ExportMemberFile(AllOptions(Source, TargetName), Ask);
        } catch (const EInOutError& Error) {
            Failure = Error.what();
        }
        EXPECT_EQ(Failure, C.Refusal);
        if (*C.Refusal == '\0') {
            EXPECT_TRUE(mgxtest::ReadBytes(Target) == mgxtest::ReadBytes(Reference));
        }
        EXPECT_EQ(mgxtest::ReadBytes(Source), Member);
    }
}

// Another program that writes the target while the export does, without
// taking its lock: the export does not end as if the target held it alone.
TEST(WriterBeside, ChangingTheTargetsLengthFailsTheExport) {
    const struct {
        const char* Label;
        const char* Target;
        std::function<void(int Fd)> Write;
    } Cases[] = {
        {"appends to the text", "ZIEL.TXT",
         [](int Fd) { ASSERT_EQ(pwrite(Fd, "fremd\r\n", 7, 1 << 20), 7); }},
        {"empties the text", "ZIEL.TXT", [](int Fd) { ASSERT_EQ(ftruncate(Fd, 0), 0); }},
        {"appends to the workbook", "ZIEL.xlsx",
         [](int Fd) { ASSERT_EQ(pwrite(Fd, "fremd", 5, 1 << 20), 5); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        mgxtest::TTempDir Dir;
        const std::string Source = Dir / "MITGLIED.MGB";
        mgxtest::WriteBytes(Source, MemberFileBytes(mfMGB, 40));
        const std::string Target = Dir / C.Target;
        TWriteBeside Other(C.Target, [&] {
            const int Fd = open(Target.c_str(), O_WRONLY);
            ASSERT_GE(Fd, 0);
            C.Write(Fd);
            close(Fd);
        });
        TMessageLog Log;
        std::string Failure;
        try {
            ExportMemberFile(AllOptions(Source, Target), Log.Box());
        } catch (const EInOutError& Error) {
            Failure = Error.what();
            EXPECT_EQ(Error.Role(), TFileRole::frTarget);
        }
        EXPECT_TRUE(Other.Fired());
        EXPECT_TRUE(Failure.starts_with("Ein anderes Programm hat die Ziel-Datei während des "
                                        "Exports verändert"))
            << Failure;
    }
}

} // namespace
} // namespace faults
