// Targets and member files the export must refuse with a text that says what
// really is the matter: a link that leads nowhere, a name that Tolmarix would
// take for a member or rate file, a folder that may not be searched, and a
// member file that is no file at all.
#include "FaultFixtures.h"

#include "InOutError.h"
#include "TextExport.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr int Members = 300;

struct TResult {
    int Code = 0; // 0: no failure
    std::string Text;
    TFileRole Role = TFileRole::frNone;
    std::vector<TMessage> Messages;
};

TResult ExportOf(const TExportOptions& Options) {
    TMessageLog Log;
    TResult Result;
    try {
        ExportMemberFile(Options, Log.AnswerYes());
    } catch (const EInOutError& Error) {
        Result = {Error.ErrorCode(), Error.what(), Error.Role(), {}};
    }
    Result.Messages = Log.Calls;
    return Result;
}

const std::string DanglingText =
    "Die Ziel-Datei ist eine symbolische Verknüpfung, deren Ziel fehlt; es wurde nichts angelegt";
const std::string LoopText = "Die Ziel-Datei ist eine symbolische Verknüpfung, die über zu viele "
                             "Ebenen oder im Kreis führt; es wurde nichts angelegt";
const std::string MemberNameText =
    "Die Ziel-Datei endet auf MGL, MGB oder .BTR: eine Textdatei unter diesem Namen würde als "
    "Mitglieder- oder Beitragssatz-Datei gelesen; es wurde nichts geschrieben";

class TruthfulRefusal : public testing::Test {
protected:
    void SetUp() override {
        MemberBytes = MemberFileBytes(mfMGB, Members);
        WriteBytes(Source, MemberBytes);
        WriteBytes(Folder / "MITGLIED.BTR", RateFileBytes());
        DescriptorsBefore = OpenDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(ReadBytes(Source), MemberBytes) << "the member file was changed";
        EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
    }

    TTempDir Folder;
    const std::string Source = Folder / "MITGLIED.MGB";
    TBytes MemberBytes;
    std::set<std::string> DescriptorsBefore;
};

// A link whose target is missing, or links that never end: the link was
// there before the export, so "created or swapped after the check" would be
// false. Nothing is created, neither beside the link nor where it points.
TEST_F(TruthfulRefusal, TargetLinkThatLeadsNowhere) {
    struct TCase {
        const char* Label;
        std::vector<std::pair<std::string, std::string>> Links; // name, where it points
        int Code;
        const std::string& Text;
    };
    const TCase Cases[] = {
        {"into a missing folder", {{"ZIEL.TXT", "nirgends/x.txt"}}, ENOENT, DanglingText},
        {"to a missing file beside it", {{"ZIEL.TXT", "fehlt.txt"}}, ENOENT, DanglingText},
        {"a link to a dangling link",
         {{"ZIEL.TXT", "ZWEI.TXT"}, {"ZWEI.TXT", "fehlt.txt"}},
         ENOENT,
         DanglingText},
        {"to itself", {{"ZIEL.TXT", "ZIEL.TXT"}}, ELOOP, LoopText},
        {"two in a circle", {{"ZIEL.TXT", "ZWEI.TXT"}, {"ZWEI.TXT", "ZIEL.TXT"}}, ELOOP, LoopText},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Here;
        WriteBytes(Here / "M.MGB", MemberBytes);
        for (const auto& [Name, To] : C.Links)
            fs::create_symlink(To, Here / Name);
        const auto Before = Here.Names();
        const TResult R = ExportOf(AllOptions(Here / "M.MGB", Here / "ZIEL.TXT"));
        EXPECT_EQ(R.Code, C.Code);
        EXPECT_EQ(R.Text, C.Text);
        EXPECT_EQ(R.Role, TFileRole::frTarget);
        EXPECT_TRUE(R.Messages.empty());
        EXPECT_EQ(Here.Names(), Before) << "a file was created";
    }
}

// A text file named like a member or rate file is misread by Tolmarix and by
// the export itself; such a target is refused before anything is created,
// and an existing one keeps its bytes.
TEST_F(TruthfulRefusal, TargetNamedLikeAMemberOrRateFile) {
    fs::create_directory(Folder / "anders");
    const std::string Other = Folder / "anders/ALT.MGB";
    WriteBytes(Other, "keine Mitglieder, aber Bytes, die bleiben");
    struct TCase {
        std::string Target;
        bool Refused;
    };
    const TCase Cases[] = {
        {Folder / "anders/NEU.MGL", true},
        {Folder / "anders/neu.mgb", true},
        {Folder / "anders/Neu.Btr", true},
        {Folder / "anders/NEU.bTr", true},
        {Other, true}, // there already: asked about, then refused all the same
        {Folder / "anders/NEU.MGB.TXT", false},
        {Folder / "anders/NEU.MGBX", false},
        // Read as a member file too: no dot is needed before MGL or MGB.
        {Folder / "anders/NEUMGB", true},
        {Folder / "anders/neu_mgl", true},
        {Folder / "anders/NEU_BTR", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Target);
        const auto Before = fs::exists(C.Target) ? ReadBytes(C.Target) : "";
        const TResult R = ExportOf(AllOptions(Source, C.Target));
        if (!C.Refused) {
            EXPECT_EQ(R.Code, 0) << R.Text;
            EXPECT_TRUE(fs::exists(C.Target));
            continue;
        }
        EXPECT_EQ(R.Code, EINVAL);
        EXPECT_EQ(R.Text, MemberNameText);
        EXPECT_EQ(R.Role, TFileRole::frTarget);
        if (C.Target == Other)
            EXPECT_EQ(ReadBytes(Other), Before);
        else
            EXPECT_FALSE(fs::exists(C.Target)) << "created";
    }
}

// A rate file that shadows the real one through a second mount of its folder:
// mir/ is a bindfs mirror of shadow/, which holds M.MGB and m.btr. The mirror
// shows another device, so no identity and no name comparison could tell;
// the name alone refuses it.
TEST_F(TruthfulRefusal, RateFileThroughASecondMountIsRefusedByItsName) {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no /dev/fuse here: a FUSE mount cannot be made";
    if (system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bindfs is not installed";
    const fs::path Shadow = Folder / "shadow";
    const fs::path Mirror = Folder / "mir";
    fs::create_directory(Shadow);
    fs::create_directory(Mirror);
    WriteBytes((Shadow / "M.MGB").string(), MemberBytes);
    WriteBytes((Shadow / "m.btr").string(), RateFileBytes());
    const std::string Mount =
        "bindfs --no-allow-other '" + Shadow.string() + "' '" + Mirror.string() + "' 2>/dev/null";
    if (system(Mount.c_str()) != 0)
        GTEST_SKIP() << "bindfs could not mount here (FUSE not permitted)";
    struct TUnmount {
        fs::path Path;
        ~TUnmount() {
            const std::string Command = "fusermount -u '" + Path.string() +
                                        "' 2>/dev/null || umount '" + Path.string() + "'";
            if (system(Command.c_str()) != 0)
                ADD_FAILURE() << "could not unmount " << Path;
        }
    } Unmount{Mirror};
    for (const char* Target : {"M.BTR", "M.btr", "M.MGL"}) {
        SCOPED_TRACE(Target);
        const TResult R =
            ExportOf(AllOptions((Shadow / "M.MGB").string(), (Mirror / Target).string()));
        EXPECT_EQ(R.Code, EINVAL);
        EXPECT_EQ(R.Text, MemberNameText);
        EXPECT_FALSE(fs::exists(Shadow / "M.BTR")) << "a second rate file was created";
        EXPECT_FALSE(fs::exists(Shadow / "M.MGL"));
    }
}

// "Existiert nicht" only where nothing is there: a member file or a named
// rate file in a folder that may not be searched is an input/output failure
// with its real reason; a folder or a missing file keeps the check's text.
TEST_F(TruthfulRefusal, FileBehindAFolderThatMayNotBeSearched) {
    const fs::path Closed = Folder / "zu";
    fs::create_directory(Closed);
    WriteBytes((Closed / "M.MGB").string(), MemberBytes);
    WriteBytes((Closed / "S.BTR").string(), RateFileBytes());
    Folder.OpenToEveryone();
    fs::permissions(Closed, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    struct TCase {
        const char* Label;
        std::string Source;
        std::string Rates;
        std::string Expected; // what the child reports
    };
    const std::string Missing = "Fehler!: Die angegebene Quelldatei existiert nicht!";
    const std::string MissingRates = "Fehler!: Die angegebene Beitragssatzdatei existiert nicht!";
    const TCase Cases[] = {
        {"member file", (Closed / "M.MGB").string(), "",
         std::to_string(EACCES) + " Zugriff verweigert (Mitgliederdatei)"},
        {"named rate file", Source, (Closed / "S.BTR").string(),
         std::to_string(EACCES) + " Zugriff verweigert (Beitragssatzdatei)"},
        {"member file missing", Folder / "FEHLT.MGB", "", "0 / " + Missing},
        {"member file a folder", Folder.Path() + "/zu", "", "0 / " + Missing},
        {"named rate file missing", Source, Folder / "FEHLT.BTR", "0 / " + MissingRates},
        {"named rate file a folder", Source, Closed.string(), "0 / " + MissingRates},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TExportOptions Options = AllOptions(C.Source, Folder / "ZIEL.TXT");
        Options.RateFileName = C.Rates;
        const auto Result = RunWithoutRoot([&] {
            const TResult R = ExportOf(Options);
            std::string Said = std::to_string(R.Code);
            if (R.Code != 0)
                Said += " " + R.Text +
                        (R.Role == TFileRole::frMember ? " (Mitgliederdatei)"
                         : R.Role == TFileRole::frRate ? " (Beitragssatzdatei)"
                                                       : "");
            for (const TMessage& M : R.Messages)
                Said += " / " + M.Caption + ": " + M.Text;
            return Said;
        });
        if (!Result)
            GTEST_SKIP() << "root cannot be given up here, and root may search every folder";
        EXPECT_EQ(*Result, C.Expected);
        EXPECT_FALSE(fs::exists(Folder / "ZIEL.TXT"));
    }
    fs::permissions(Closed, fs::perms::owner_all);
}

// A socket has no bytes to read: it is no file, whatever its name says.
TEST_F(TruthfulRefusal, SocketAsMemberFileIsNoFile) {
    const std::string Name = Folder / "SOCKEL.MGB";
    const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Socket, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    ASSERT_LT(Name.size(), sizeof Address.sun_path);
    Name.copy(Address.sun_path, Name.size());
    ASSERT_EQ(bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    const TResult R = ExportOf(AllOptions(Name, Folder / "SOCKEL.TXT"));
    close(Socket);
    EXPECT_EQ(R.Code, EINVAL);
    EXPECT_EQ(R.Text, "Die Quelldatei ist keine gewöhnliche Datei");
    EXPECT_EQ(R.Role, TFileRole::frMember);
    EXPECT_FALSE(fs::exists(Folder / "SOCKEL.TXT"));
}

} // namespace
} // namespace faults
