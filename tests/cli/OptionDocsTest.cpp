// The places that name the command line's options against the option table:
// --help on both systems, the manual page and the bash completion as the
// build wrote them, and the README's block between its marker comments.
#include "OptionDocs.h"
#include "Fixtures.h"
#include "Help.h"
#include "OptionTable.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace mgxtest;

namespace {

// An option as a text shows it: "-s" or "", "--separator", "ZEICHEN" or "".
struct TNamed {
    std::string Short, Long, Value;
    bool operator==(const TNamed&) const = default;
};

void PrintTo(const TNamed& N, std::ostream* Out) {
    *Out << "{" << N.Short << " " << N.Long << " " << N.Value << "}";
}

std::vector<TNamed> TableOptions(bool SynopsisOnly = false) {
    std::vector<TNamed> Named;
    for (const TOptionDef& O : OptionTable())
        if (!SynopsisOnly || O.InSynopsis)
            Named.push_back({O.Short ? std::string("-") + O.Short : "", std::string("--") + O.Long,
                             O.Value ? O.Value : ""});
    return Named;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> All;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        All.push_back(Line);
    return All;
}

// The option lines of --help, each read back into its names.
std::vector<TNamed> HelpOptions(const std::string& Help) {
    static const std::regex Entry(R"(^  (?:(-[A-Za-z]), |    )(--[a-z0-9-]+)(?: ([A-Z]+))? +\S.*)");
    std::vector<TNamed> Named;
    for (const std::string& Line : Lines(Help))
        if (std::smatch M; std::regex_match(Line, M, Entry))
            Named.push_back({M[1], M[2], M[3]});
    return Named;
}

// N with the name it lacks, letter or long name, as the table knows it.
TNamed WithOtherName(TNamed N) {
    for (const TNamed& T : TableOptions())
        if (!N.Short.empty() && T.Short == N.Short)
            N.Long = T.Long;
        else if (N.Short.empty() && T.Long == N.Long)
            N.Short = T.Short;
    return N;
}

// The synopsis of --help: its bracketed words, read back.
std::vector<TNamed> HelpSynopsis(const std::string& Help) {
    const std::string Synopsis = Help.substr(0, Help.find("\n\n"));
    static const std::regex Word(R"(\[(--?)([a-zA-Z0-9-]+)(?: ([A-Z]+))?\])");
    std::vector<TNamed> Named;
    for (std::sregex_iterator It(Synopsis.begin(), Synopsis.end(), Word), End; It != End; ++It) {
        const std::string Name = (*It)[1].str() + (*It)[2].str();
        TNamed N{"", "", (*It)[3]};
        (Name.starts_with("--") ? N.Long : N.Short) = Name;
        Named.push_back(WithOtherName(N));
    }
    return Named;
}

// "\-\-rate\-name" as "--rate-name".
std::string Unroff(std::string Text) {
    for (std::size_t At; (At = Text.find("\\-")) != std::string::npos;)
        Text.erase(At, 1);
    return Text;
}

// The manual page's synopsis (.OP lines) and its option entries (the tag
// line after each .TP of OPTIONEN), read back.
std::vector<TNamed> ManualSynopsis(const std::string& Page) {
    static const std::regex Op(R"(^\.OP (\S+)(?: (\S+))?$)");
    std::vector<TNamed> Named;
    for (const std::string& Line : Lines(Unroff(Page)))
        if (std::smatch M; std::regex_match(Line, M, Op)) {
            TNamed N{"", "", M[2]};
            (M[1].str().starts_with("--") ? N.Long : N.Short) = M[1];
            Named.push_back(WithOtherName(N));
        }
    return Named;
}

std::vector<TNamed> ManualOptions(const std::string& Page) {
    const std::vector<std::string> All = Lines(Unroff(Page));
    static const std::regex Tag(
        R"re(^\.B[RI]? (?:(-[A-Za-z]) ", " )?(--[a-z0-9-]+)(?: " (?:\\fI)?([A-Z]+)(?:\\fR)?")?$)re");
    std::vector<TNamed> Named;
    bool InOptions = false;
    for (std::size_t I = 0; I + 1 < All.size(); ++I) {
        if (All[I].starts_with(".SH"))
            InOptions = All[I] == ".SH OPTIONEN";
        if (InOptions && All[I] == ".TP") {
            std::smatch M;
            if (std::regex_match(All[I + 1], M, Tag))
                Named.push_back({M[1], M[2], M[3]});
            else
                ADD_FAILURE() << "tag not read: " << All[I + 1];
        }
    }
    return Named;
}

// The completion's lists, as bash would assign them.
std::string CompletionList(const std::string& Script, const std::string& Name) {
    const std::regex List("\n    local (?:-a )?" + Name + "=\\(?([^)\n]*)\\)?\n");
    std::smatch M;
    return std::regex_search(Script, M, List) ? M[1].str() : "(missing)";
}

TEST(OptionDocs, HelpShowsEveryOptionOfTheTableInItsOrder) {
    for (const THelpSystem System : {THelpSystem::hsPosix, THelpSystem::hsWindows}) {
        SCOPED_TRACE(System == THelpSystem::hsPosix ? "posix" : "windows");
        const std::string Help = HelpText(System);
        EXPECT_EQ(HelpOptions(Help), TableOptions());
        EXPECT_EQ(HelpSynopsis(Help), TableOptions(true));
        for (const std::string& Line : Lines(Help))
            EXPECT_LE(Line.size() -
                          std::count_if(Line.begin(), Line.end(),
                                        [](unsigned char C) { return (C & 0xC0) == 0x80; }),
                      83u)
                << Line;
    }
}

TEST(OptionDocs, ManualPageIsTheTables) {
    const std::string Built = ReadBytes(MGX_CLI_MANUAL);
    const auto Expected = ManualPage(ReadBytes(MGX_CLI_MANUAL_TEMPLATE), MGX_VERSION_TEXT);
    ASSERT_TRUE(Expected) << "the template lacks a placeholder";
    EXPECT_EQ(Built, *Expected);
    EXPECT_EQ(ManualSynopsis(Built), TableOptions(true));
    EXPECT_EQ(ManualOptions(Built), TableOptions());
    // --help and --version stand alone in a synopsis of their own.
    for (const TOptionDef& O : OptionTable())
        if (!O.InSynopsis) {
            EXPECT_NE(Unroff(Built).find("\n.B --" + std::string(O.Long) + "\n"), std::string::npos)
                << O.Long;
        }
    EXPECT_FALSE(std::regex_search(Built, std::regex("@[A-Z_]+@"))) << "a placeholder is left";
}

TEST(OptionDocs, CompletionIsTheTables) {
    const std::string Built = ReadBytes(MGX_CLI_COMPLETION);
    const auto Expected = CompletionScript(ReadBytes(MGX_CLI_COMPLETION_TEMPLATE));
    ASSERT_TRUE(Expected) << "the template lacks a placeholder";
    EXPECT_EQ(Built, *Expected);
    std::string WithValue, Flags, Letters;
    for (const TNamed& N : TableOptions()) {
        if (N.Value.empty()) {
            Flags += (Flags.empty() ? "" : " ") + N.Long;
            Letters += N.Short.empty() ? "" : N.Short.substr(1);
        } else {
            WithValue +=
                (WithValue.empty() ? "" : " ") + (N.Short.empty() ? "" : N.Short + " ") + N.Long;
        }
    }
    EXPECT_EQ(CompletionList(Built, "with_value"), WithValue);
    EXPECT_EQ(CompletionList(Built, "flags"), Flags);
    EXPECT_EQ(CompletionList(Built, "short_flags"), Letters);
    for (const TOptionDef& O : OptionTable())
        if (O.Completion != TValueCompletion::vcNothing) {
            EXPECT_NE(Built.find("--" + std::string(O.Long) + ") "), std::string::npos) << O.Long;
        }
    EXPECT_FALSE(std::regex_search(Built, std::regex("@[A-Z_]+@"))) << "a placeholder is left";
}

// The README's block between its marker comments, as the table gives it; what to run
// when it differs is said in the failure.
TEST(OptionDocs, ReadmeTableIsTheTables) {
    const std::string Readme = ReadBytes(MGX_SOURCE_DIR "/README.md");
    const std::string Begin = "<!-- options: begin";
    const std::string End = "<!-- options: end -->\n";
    const std::size_t From = Readme.find(Begin);
    ASSERT_NE(From, std::string::npos) << "README.md has no marker " << Begin;
    ASSERT_EQ(Readme.find(Begin, From + 1), std::string::npos) << "two markers " << Begin;
    const std::size_t BlockFrom = Readme.find("-->\n", From) + 4;
    const std::size_t To = Readme.find(End, From);
    ASSERT_NE(To, std::string::npos) << "README.md has no marker " << End;
    EXPECT_EQ(Readme.substr(BlockFrom, To - BlockFrom), ReadmeBlock())
        << "build/mgx-option-docs readme - gives the block for README.md";
}

// Every option of the table reaches the README's table with its names.
TEST(OptionDocs, ReadmeBlockNamesEveryOption) {
    const std::string Block = ReadmeBlock();
    static const std::regex Row(
        R"(^\| (?:`(-[A-Za-z])`, )?`(--[a-z0-9-]+)(?: ([A-Z]+))?` \| .+ \|$)");
    std::vector<TNamed> Named;
    for (const std::string& Line : Lines(Block))
        if (std::smatch M; std::regex_match(Line, M, Row))
            Named.push_back({M[1], M[2], M[3]});
    EXPECT_EQ(Named, TableOptions());
    EXPECT_NE(Block.find(SynopsisLines("mitgliederexport-cli")), std::string::npos);
}

} // namespace
