// Faults the system itself produces, no injection: a full device, a folder
// that refuses new files, a target that is really the member file, and
// member files that are no regular readable file.
#include "FaultFixtures.h"

#include "InOutError.h"
#include "TextExport.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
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

// Root passes every permission check, so a test that needs a refusal lowers
// its effective user to "nobody" for its duration; the saved user stays root,
// so the destructor can return.
class TUnprivileged {
public:
    TUnprivileged() {
        if (geteuid() != 0)
            return;
        const passwd* Nobody = getpwnam("nobody");
        FUser = Nobody ? Nobody->pw_uid : 65534;
        FGroup = Nobody ? Nobody->pw_gid : 65534;
        if (setegid(FGroup) != 0 || seteuid(FUser) != 0)
            throw std::runtime_error("cannot lower the effective user");
        FLowered = true;
    }
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;
    ~TUnprivileged() {
        if (FLowered && (seteuid(0) != 0 || setegid(0) != 0))
            std::abort();
    }
    // Who to hand the scratch files to so that the lowered user may read them.
    static std::pair<uid_t, gid_t> Owner() {
        if (geteuid() != 0)
            return {geteuid(), getegid()};
        const passwd* Nobody = getpwnam("nobody");
        return {Nobody ? Nobody->pw_uid : 65534, Nobody ? Nobody->pw_gid : 65534};
    }

private:
    uid_t FUser = 0;
    gid_t FGroup = 0;
    bool FLowered = false;
};

class RealFault : public testing::Test {
protected:
    void SetUp() override {
        MemberBytes = MemberFileBytes(mfMGB, Members);
        RateBytes = RateFileBytes();
        WriteFileBytes(Source, MemberBytes);
        WriteFileBytes(Folder / "MITGLIED.BTR", RateBytes);
        DescriptorsBefore = OpenDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(ReadFileBytes(Source), MemberBytes) << "the member file was changed";
        EXPECT_EQ(ReadFileBytes(Folder / "MITGLIED.BTR"), RateBytes);
        EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
    }

    TScratchFolder Folder;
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
    const fs::path Locked = Folder.Path() / "gesperrt";
    fs::create_directory(Locked);
    const auto [User, Group] = TUnprivileged::Owner();
    for (const fs::path& Path : {Folder.Path(), fs::path(Source), Folder.Path() / "MITGLIED.BTR"})
        ASSERT_EQ(chown(Path.c_str(), User, Group), 0);
    fs::permissions(Folder.Path(), fs::perms(0755));
    fs::permissions(Locked, fs::perms(0555));
    std::string Text;
    int Code;
    {
        TUnprivileged Lowered;
        Code = ErrorCodeOf(AllOptions(Source, (Locked / "MITGLIED.TXT").string()), Log, &Text);
    }
    EXPECT_EQ(Code, EACCES);
    EXPECT_EQ(Text, "Zugriff verweigert");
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
    const std::string Target = GetParam().Make(Folder.Path());
    // The source by its plain name, the target by the other one, both from
    // inside the folder, as a treasurer typing names would have them.
    const fs::path Before = fs::current_path();
    fs::current_path(Folder.Path());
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
    WriteFileBytes(Locked, MemberBytes);
    const auto [User, Group] = TUnprivileged::Owner();
    fs::permissions(Folder.Path(), fs::perms(0777));
    ASSERT_EQ(chown(Locked.c_str(), User, Group), 0);
    fs::permissions(Locked, fs::perms::none);
    std::string Text;
    int Code;
    {
        TUnprivileged Lowered;
        Code = ErrorCodeOf(AllOptions(Locked, Folder / "GESPERRT.TXT"), Log, &Text);
    }
    EXPECT_EQ(Code, EACCES);
    EXPECT_EQ(Text, "Zugriff verweigert");
    EXPECT_FALSE(fs::exists(Folder / "GESPERRT.TXT"));
    fs::permissions(Locked, fs::perms::owner_read);
    EXPECT_EQ(ReadFileBytes(Locked), MemberBytes);
}

TEST_F(RealFault, UnreadableRateFileGivesTheMessageAndTheFallback) {
    const auto [User, Group] = TUnprivileged::Owner();
    fs::permissions(Folder.Path(), fs::perms(0777));
    ASSERT_EQ(chown(Source.c_str(), User, Group), 0);
    const std::string Rates = Folder / "MITGLIED.BTR";
    fs::permissions(Rates, fs::perms::none);
    int Code;
    {
        TUnprivileged Lowered;
        Code = ErrorCodeOf(AllOptions(Source, Folder / "MITGLIED.TXT"), Log);
    }
    fs::permissions(Rates, fs::perms::owner_read);
    EXPECT_EQ(Code, 0);
    const std::vector<TMessage> Expected = {
        {"Die Beitragssätze ließen sich nicht einlesen!", "Fehler", TMessageBoxStyle::mbError}};
    EXPECT_EQ(Log.Calls, Expected);
    const auto Lines = LinesOf(ReadFileBytes(Folder / "MITGLIED.TXT"));
    ASSERT_EQ(Lines.size(), Members + 1u);
    for (std::size_t I = 1; I < Lines.size(); ++I)
        EXPECT_NE(Lines[I].find(";Lesefehler!;0,00;"), std::string::npos) << Lines[I];
}

} // namespace
} // namespace faults
