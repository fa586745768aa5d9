// The export on the Win32 file services: what Windows does differently from
// POSIX and must still end in the same texts and bytes. The member file is
// locked against writers while it is read, names are UTF-16 towards Windows,
// standard output takes bytes unchanged, and Windows' error codes read as the
// German texts Linux shows.
#include "FileSystem.h"
#include "Files.h"
#include "InOutError.h"
#include "MemberRecords.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

using mgxtest::PathOf;
using mgxtest::ReadBytes;
using mgxtest::Utf8Of;

// A fresh folder holding copies of the example files, removed afterwards.
class Win32Test : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t Temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, Temp), 0u);
        Dir = fs::path(Temp) / ("mgx-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        for (const char* Name : {"MITGLIED.MGL", "MITGLIED.MGB", "MITGLIED.BTR"})
            fs::copy_file(fs::path(MGX_EXAMPLES) / Name, Dir / Name);
        Member = ReadBytes(Dir / "MITGLIED.MGL");
        ASSERT_FALSE(Member.empty());
    }
    void TearDown() override {
        std::error_code Ignored;
        fs::remove_all(Dir, Ignored);
    }
    std::string Name(const std::string& Utf8) const { return Utf8Of(Dir / PathOf(Utf8)); }

    // Exports Source to Target with every column, answering Yes to the overwrite question.
    TExportOutcome Export(const std::string& Source, const std::string& Target,
                          bool ToStandardOutput = false) {
        TExportOptions Options;
        Options.SourceFileName = Source;
        Options.TargetFileName = Target;
        Options.WithFieldNames = Options.WithRateName = Options.WithRateAmount = Options.WithPaid =
            true;
        Options.ToStandardOutput = ToStandardOutput;
        return ExportMemberFile(Options, Log.AnswerYes());
    }

    fs::path Dir;
    std::string Member;
    TMessageLog Log;
};

// The member file as the target under any other name: the open for writing
// meets the lock of the open member file, the report names it as on Linux,
// and not one byte of the member file changes.
TEST_F(Win32Test, TargetThatIsTheMemberFileIsRefusedUnderEveryName) {
    const std::string Source = Name("MITGLIED.MGL");
    ASSERT_TRUE(
        CreateHardLinkW((Dir / "hart.TXT").c_str(), (Dir / "MITGLIED.MGL").c_str(), nullptr));
    const std::string Others[] = {
        Name("mitglied.mgl"),               // other letter case
        Utf8Of(Dir / "." / "MITGLIED.MGL"), // another path to it
        Utf8Of(Dir / ".." / Dir.filename() / "MITGLIED.MGL"),
        Utf8Of(fs::path(L"\\\\?\\" + Dir.wstring() + L"\\MITGLIED.MGL")), // the raw form
        Name("hart.TXT"),                                                 // a hard link
    };
    for (const std::string& Target : Others) {
        SCOPED_TRACE(Target);
        try {
            Export(Source, Target);
            ADD_FAILURE() << "the export went through";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(Error.ErrorCode(), EBUSY);
            EXPECT_STREQ(Error.what(),
                         "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei");
        }
        EXPECT_EQ(ReadBytes(Dir / "MITGLIED.MGL"), Member);
    }
}

// Names that Windows opens as a device in every folder, as target or as
// member file: refused before anything is opened, so no overwrite question
// comes, no byte goes to a serial port and nothing waits for one.
TEST_F(Win32Test, DeviceNamesAreRefusedBeforeAnythingIsOpened) {
    const struct {
        std::string Source, Target;
        TFileRole Role;
        const char* Device;
    } Cases[] = {
        {"MITGLIED.MGL", "nul.xlsx", TFileRole::frTarget, "NUL"},
        {"MITGLIED.MGL", "NUL", TFileRole::frTarget, "NUL"},
        {"MITGLIED.MGL", "nul.txt", TFileRole::frTarget, "NUL"},
        {"MITGLIED.MGL", "Nul.Txt.", TFileRole::frTarget, "NUL"},
        {"MITGLIED.MGL", "aux.txt", TFileRole::frTarget, "AUX"},
        {"MITGLIED.MGL", "COM1", TFileRole::frTarget, "COM1"},
        {"MITGLIED.MGL", "lpt9.tar.gz", TFileRole::frTarget, "LPT9"},
        {"MITGLIED.MGL", "con .txt ", TFileRole::frTarget, "CON"},
        {"MITGLIED.MGL", "Prn", TFileRole::frTarget, "PRN"},
        {"COM1.MGB", "neu.txt", TFileRole::frMember, "COM1"},
        {"nul.mgl", "neu.txt", TFileRole::frMember, "NUL"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Source + " -> " + C.Target);
        Log.Calls.clear();
        const std::string Named = Name(C.Role == TFileRole::frMember ? C.Source : C.Target);
        try {
            Export(Name(C.Source), Name(C.Target));
            ADD_FAILURE() << "the export went through";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(Error.Role(), C.Role);
            EXPECT_EQ(Error.FileName(), Named);
            EXPECT_EQ(std::string(Error.what()), "Der Name bezeichnet unter Windows das Gerät " +
                                                     std::string(C.Device) +
                                                     ", keine Datei; es wurde nichts geöffnet");
        }
        EXPECT_TRUE(Log.Calls.empty());
        EXPECT_FALSE(fs::exists(Dir / "neu.txt"));
    }
    EXPECT_EQ(ReadBytes(Dir / "MITGLIED.MGL"), Member);
}

// A stream of the member file or the rate file as target: refused by its
// name, before the stream is created.
TEST_F(Win32Test, StreamOfAnotherFileIsRefusedBeforeItIsCreated) {
    const auto Rates = ReadBytes(Dir / "MITGLIED.BTR");
    for (const std::string Owner : {"MITGLIED.MGB", "MITGLIED.BTR", "neu.txt"}) {
        SCOPED_TRACE(Owner);
        const std::string Target = Name(Owner) + ":strom";
        try {
            Export(Name("MITGLIED.MGB"), Target);
            ADD_FAILURE() << "the export went through";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(Error.Role(), TFileRole::frTarget);
            EXPECT_EQ(std::string(Error.what()), "Der Name bezeichnet einen Datenstrom in der "
                                                 "Datei \"" +
                                                     Name(Owner) +
                                                     "\", keine Datei für sich; es wurde nichts "
                                                     "angelegt");
        }
        EXPECT_EQ(GetFileAttributesW(PathOf(Target).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_FALSE(fs::exists(Dir / "neu.txt"));
    EXPECT_EQ(ReadBytes(Dir / "MITGLIED.BTR"), Rates);
}

const char* const SameBytesRefusal = "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie "
                                     "die Quelldatei und ist womöglich dieselbe Datei";
const char* const RateRefusal =
    "Freigabeverletzung: Die Ziel-Datei ist die Beitragssatz-Datei der Quelldatei";
const TMessage Overwrite{"Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese "
                         "Datei überschrieben werden?",
                         "Warunung!", TMessageBoxStyle::mbWarningYesNo};

// A target of the member file's size is read through a second handle beside
// the export's own writing one, which Windows only lets in when that handle
// shares writing: other bytes export, the member file's bytes (a copy, which
// no identity tells from the file) are refused, and the target stays as it was.
TEST_F(Win32Test, TargetOfTheMemberFilesSizeIsComparedByItsBytes) {
    struct TCase {
        const char* Label;
        std::string Bytes;
        const char* Refusal; // nothing: the export goes through
    };
    const auto Changed = [&](std::size_t At) {
        std::string Bytes = Member;
        Bytes[At] ^= 1;
        return Bytes;
    };
    const TCase Cases[] = {
        {"first byte other", Changed(0), nullptr},
        {"last byte other", Changed(Member.size() - 1), nullptr},
        {"a copy", Member, SameBytesRefusal},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        fs::remove(Dir / "ziel.TXT");
        std::ofstream(Dir / "ziel.TXT", std::ios::binary) << C.Bytes;
        Log.Calls.clear();
        try {
            EXPECT_EQ(Export(Name("MITGLIED.MGL"), Name("ziel.TXT")), TExportOutcome::eoCompleted);
            EXPECT_EQ(C.Refusal, nullptr) << "the export went through";
            EXPECT_EQ(ReadBytes(Dir / "ziel.TXT").rfind("Nachname;Vorname;", 0), 0u);
        } catch (const EInOutError& Error) {
            ASSERT_NE(C.Refusal, nullptr) << Error.what();
            EXPECT_EQ(Error.ErrorCode(), EBUSY);
            EXPECT_STREQ(Error.what(), C.Refusal);
            EXPECT_EQ(ReadBytes(Dir / "ziel.TXT"), C.Bytes);
        }
        EXPECT_EQ(Log.Calls, std::vector<TMessage>{Overwrite});
        EXPECT_EQ(ReadBytes(Dir / "MITGLIED.MGL"), Member);
    }
}

// The rate file beside an .MGB as the target, under the names Windows finds
// it by: refused, and not one byte of it changes.
TEST_F(Win32Test, RateFileUnderAnotherNameIsRefused) {
    const std::string Rates = ReadBytes(Dir / "MITGLIED.BTR");
    ASSERT_EQ(Rates.size(), 924u);
    ASSERT_TRUE(
        CreateHardLinkW((Dir / "satz.TXT").c_str(), (Dir / "MITGLIED.BTR").c_str(), nullptr));
    const std::string Targets[] = {
        Name("mitglied.btr"),               // other letter case
        Name("MITGLIED.Btr"),               // other letter case
        Utf8Of(Dir / "." / "MITGLIED.BTR"), // another path to it
        Name("satz.TXT"),                   // a hard link
    };
    for (const std::string& Target : Targets) {
        SCOPED_TRACE(Target);
        try {
            Export(Name("MITGLIED.MGB"), Target);
            ADD_FAILURE() << "the export went through";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(Error.ErrorCode(), EBUSY);
            EXPECT_STREQ(Error.what(), RateRefusal);
        }
        EXPECT_EQ(ReadBytes(Dir / "MITGLIED.BTR"), Rates);
    }
}

// A target that was there at the check and is swapped for a link to another
// file while the overwrite question is open: that file is never written.
TEST_F(Win32Test, TargetSwappedWhileAskedIsNeverWritten) {
    const std::string Kept = "Wichtige Liste\r\n";
    std::ofstream(Dir / "liste.TXT", std::ios::binary) << Kept;
    std::ofstream(Dir / "ziel.TXT", std::ios::binary) << "alt\r\n";
    int Asked = 0;
    const TShowMessageBox Box = [&](const std::string&, const std::string&, TMessageBoxStyle) {
        ++Asked;
        fs::remove(Dir / "ziel.TXT");
        fs::create_hard_link(Dir / "liste.TXT", Dir / "ziel.TXT");
        return true;
    };
    TExportOptions Options;
    Options.SourceFileName = Name("MITGLIED.MGL");
    Options.TargetFileName = Name("ziel.TXT");
    try {
        ExportMemberFile(Options, Box);
        ADD_FAILURE() << "the export went through";
    } catch (const EInOutError& Error) {
        EXPECT_EQ(Error.ErrorCode(), EEXIST);
        EXPECT_STREQ(Error.what(), "Die Ziel-Datei wurde nach der Prüfung angelegt oder "
                                   "ausgetauscht; es wurde nichts überschrieben");
    }
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(ReadBytes(Dir / "liste.TXT"), Kept);
}

// A rate file another program holds without sharing cannot be read: the
// export says so once and writes "Lesefehler!" for every rate. An empty
// target name fails before the rate file is even tried.
TEST_F(Win32Test, RateFileHeldByAnotherProgram) {
    const HANDLE Held = CreateFileW((Dir / "MITGLIED.BTR").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Held, INVALID_HANDLE_VALUE);
    const TMessage RateMessage{"Die Beitragssätze ließen sich nicht einlesen!", "Fehler",
                               TMessageBoxStyle::mbError};
    EXPECT_EQ(Export(Name("MITGLIED.MGB"), Name("ziel.TXT")), TExportOutcome::eoCompleted);
    EXPECT_EQ(Log.Calls, std::vector<TMessage>{RateMessage});
    std::istringstream Lines(ReadBytes(Dir / "ziel.TXT"));
    int Members = -1; // the header line
    int Misread = 0;
    for (std::string Line; std::getline(Lines, Line);) {
        ++Members;
        Misread += Line.find(";Lesefehler!;0,00;") != std::string::npos;
    }
    EXPECT_GT(Members, 0);
    EXPECT_EQ(Misread, Members);

    Log.Calls.clear();
    try {
        Export(Name("MITGLIED.MGB"), "");
        ADD_FAILURE() << "the export went through";
    } catch (const EInOutError& Error) {
        EXPECT_EQ(Error.ErrorCode(), EINVAL);
        EXPECT_STREQ(Error.what(), "Ungültiger Dateiname");
    }
    EXPECT_TRUE(Log.Calls.empty());
    CloseHandle(Held);
}

// While the reader holds the member file, no other handle may write it;
// reading stays open to everyone. Closing lifts the lock.
TEST_F(Win32Test, MemberFileIsLockedAgainstWritersWhileRead) {
    const auto OpenOther = [&](DWORD Access) {
        const HANDLE File =
            CreateFileW((Dir / "MITGLIED.MGL").c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        const DWORD Error = File == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (File != INVALID_HANDLE_VALUE)
            CloseHandle(File);
        return Error;
    };
    TMemberFileReader Reader;
    Reader.Open(Name("MITGLIED.MGL"), mfMGL);
    EXPECT_EQ(OpenOther(GENERIC_WRITE), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(OpenOther(GENERIC_READ), 0u);
    // The checks still find the file, and its identity, while it is locked.
    fsys::TFileInfo Info;
    ASSERT_EQ(fsys::PathStatus(Name("mitglied.mgl"), &Info), 0);
    EXPECT_EQ(Info.Kind, fsys::TFileKind::Regular);
    EXPECT_EQ(Info.Size, Member.size());
    EXPECT_EQ(Info.Identity, Reader.Identity());
    Reader.Close();
    EXPECT_EQ(OpenOther(GENERIC_WRITE), 0u);
}

// Two names of one file share an identity; another file does not.
TEST_F(Win32Test, IdentityIsVolumeAndFileIndex) {
    ASSERT_TRUE(CreateHardLinkW((Dir / "zweiter Name.MGL").c_str(), (Dir / "MITGLIED.MGL").c_str(),
                                nullptr));
    fsys::TFileInfo One, Link, Other;
    ASSERT_EQ(fsys::PathStatus(Name("MITGLIED.MGL"), &One), 0);
    ASSERT_EQ(fsys::PathStatus(Name("zweiter Name.MGL"), &Link), 0);
    ASSERT_EQ(fsys::PathStatus(Name("MITGLIED.MGB"), &Other), 0);
    EXPECT_EQ(One.Identity, Link.Identity);
    EXPECT_NE(One.Identity, Other.Identity);
    EXPECT_NE(One.Identity.Index, 0u);
}

// Names beyond the ANSI code page work for the member file, the rate file
// beside it (found whatever its letter case, as Windows finds names) and the
// target, and the bytes are those of a plain name's export.
TEST_F(Win32Test, UnicodeNamesExportTheSameBytes) {
    fs::copy_file(Dir / "MITGLIED.MGB", Dir / PathOf("Förderverein-€.MGB"));
    fs::copy_file(Dir / "MITGLIED.BTR", Dir / PathOf("förderverein-€.btr"));
    ASSERT_EQ(Export(Name("MITGLIED.MGB"), Name("einfach.TXT")), TExportOutcome::eoCompleted);
    ASSERT_EQ(Export(Name("Förderverein-€.MGB"), Name("Ausgabe-äöü€.TXT")),
              TExportOutcome::eoCompleted);
    EXPECT_TRUE(Log.Calls.empty()) << Log.Calls.front();
    const std::string Expected = ReadBytes(Dir / "einfach.TXT");
    EXPECT_NE(Expected.find("Beitragssatz (Betrag)"), std::string::npos);
    EXPECT_EQ(ReadBytes(Dir / PathOf("Ausgabe-äöü€.TXT")), Expected);

    std::vector<std::string> Names;
    ASSERT_EQ(fsys::ListFolder(Utf8Of(Dir), &Names), 0);
    EXPECT_NE(std::find(Names.begin(), Names.end(), "Ausgabe-äöü€.TXT"), Names.end());
}

// Standard output takes the lines byte for byte: CR LF stays CR LF.
TEST_F(Win32Test, StandardOutputTakesTheBytesUnchanged) {
    ASSERT_EQ(Export(Name("MITGLIED.MGB"), Name("datei.TXT")), TExportOutcome::eoCompleted);
    const HANDLE File = CreateFileW((Dir / "stdout.TXT").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    const HANDLE Saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, File);
    const TExportOutcome Outcome = Export(Name("MITGLIED.MGB"), "-", true);
    SetStdHandle(STD_OUTPUT_HANDLE, Saved);
    CloseHandle(File);
    ASSERT_EQ(Outcome, TExportOutcome::eoCompleted);
    const std::string Bytes = ReadBytes(Dir / "stdout.TXT");
    EXPECT_EQ(Bytes, ReadBytes(Dir / "datei.TXT"));
    EXPECT_EQ(Bytes.find("\r\r"), std::string::npos);
    EXPECT_EQ(Bytes.substr(Bytes.size() - 2), "\r\n");
}

// Standard output opened onto a file under one of Tolmarix's names (another
// club's member file here) is refused by the name the handle leads to, which
// is shown as Windows writes it, and the file keeps its bytes.
TEST_F(Win32Test, StandardOutputOntoAnotherMemberFileIsRefused) {
    const std::string Other = "anderer Verein\r\n";
    std::ofstream(Dir / "VEREIN2.MGL", std::ios::binary) << Other;
    const HANDLE File = CreateFileW((Dir / "VEREIN2.MGL").c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    const std::string Final = fsys::FinalName(reinterpret_cast<fsys::THandle>(File));
    const HANDLE Saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, File);
    std::string Refusal;
    try {
        Export(Name("MITGLIED.MGB"), "-", true);
    } catch (const EInOutError& Error) {
        Refusal = Error.what();
    }
    SetStdHandle(STD_OUTPUT_HANDLE, Saved);
    CloseHandle(File);
    EXPECT_TRUE(Final.ends_with("\\VEREIN2.MGL") && Final[1] == ':') << Final;
    EXPECT_EQ(Refusal, "Die Ziel-Datei führt zur Datei \"" + Final +
                           "\", deren Name auf MGL, MGB oder .BTR endet: eine Textdatei dort "
                           "würde als Mitglieder- oder Beitragssatz-Datei gelesen; es wurde nichts "
                           "geschrieben");
    EXPECT_EQ(ReadBytes(Dir / "VEREIN2.MGL"), Other);
}

// Windows' error codes arrive as the POSIX codes the German texts are kept for.
// (A write-protected file is left out: Wine run as root opens it anyway.)
TEST_F(Win32Test, WindowsErrorsReadAsTheLinuxTexts) {
    fs::create_directory(Dir / "ordner.TXT");
    struct TCase {
        const char* Name;
        fsys::TOpenMode Mode;
        int Errno;
        const char* Text;
    };
    const TCase Cases[] = {
        {"fehlt.MGL", fsys::TOpenMode::omRead, ENOENT, "Datei nicht gefunden"},
        {"fehlt\\neu.TXT", fsys::TOpenMode::omWriteCreateNew, ENOENT, "Datei nicht gefunden"},
        {"ordner.TXT", fsys::TOpenMode::omWriteExisting, EISDIR,
         "Der Name bezeichnet einen Ordner, keine Datei"},
        {"a<b.TXT", fsys::TOpenMode::omWriteCreateNew, EINVAL, "Ungültiger Dateiname"},
        {"MITGLIED.MGL", fsys::TOpenMode::omWriteCreateNew, EEXIST, nullptr},
        {"fehlt.TXT", fsys::TOpenMode::omWriteExisting, ENOENT, "Datei nicht gefunden"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        errno = 0;
        const fsys::THandle File = fsys::Open(Name(C.Name), C.Mode);
        if (File != fsys::NoHandle)
            fsys::Close(File);
        EXPECT_EQ(File, fsys::NoHandle);
        EXPECT_EQ(errno, C.Errno);
        if (C.Text) {
            EXPECT_EQ(InOutErrorText(errno), C.Text);
        }
    }
    // A code with no POSIX counterpart keeps its Windows number.
    EXPECT_EQ(InOutErrorText(ioWin32ErrorBase + ERROR_NOT_SUPPORTED), "Windows-Fehler 50");
}

} // namespace
