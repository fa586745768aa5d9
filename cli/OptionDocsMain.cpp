// mgx-option-docs: writes what the option table (OptionTable.cpp) gives to
// the places outside the program that name the options.
//   man TEMPLATE OUT VERSION   the manual page: synopsis, options, version
//   completion TEMPLATE OUT    the bash completion's lists
//   readme OUT                 the README's synopsis and table of options
// OUT "-" is standard output.
#include "OptionDocs.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadFile(const std::string& Name, std::string& Text) {
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream Read;
    if (In)
        Read << In.rdbuf();
    Text = Read.str();
    if (!In || In.bad()) {
        std::cerr << "mgx-option-docs: \"" << Name << "\" ließ sich nicht lesen.\n";
        return false;
    }
    return true;
}

int Write(const std::string& Name, const std::string& Text) {
    if (Name == "-") {
        std::cout << Text << std::flush;
        return std::cout ? 0 : 2;
    }
    std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
    Out << Text;
    Out.close();
    if (Out)
        return 0;
    std::cerr << "mgx-option-docs: \"" << Name << "\" ließ sich nicht schreiben.\n";
    std::remove(Name.c_str());
    return 2;
}

// Writes the filled template, or says that it lacks a token.
int WriteFilled(const std::string& Out, const std::optional<std::string>& Text,
                const std::string& Template) {
    if (Text)
        return Write(Out, *Text);
    std::cerr << "mgx-option-docs: In \"" << Template << "\" fehlt ein Platzhalter.\n";
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> Args(argv + 1, argv + argc);
    std::string Template;
    if (Args.size() == 4 && Args[0] == "man")
        return ReadFile(Args[1], Template)
                   ? WriteFilled(Args[2], ManualPage(Template, Args[3]), Args[1])
                   : 1;
    if (Args.size() == 3 && Args[0] == "completion")
        return ReadFile(Args[1], Template)
                   ? WriteFilled(Args[2], CompletionScript(Template), Args[1])
                   : 1;
    if (Args.size() == 2 && Args[0] == "readme")
        return Write(Args[1], ReadmeBlock());
    std::cerr << "Aufruf: mgx-option-docs man VORLAGE ZIEL VERSION | completion VORLAGE ZIEL | "
                 "readme ZIEL\n";
    return 64;
}
