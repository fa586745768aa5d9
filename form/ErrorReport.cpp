#include "ErrorReport.h"

#include "CaseFold.h"

#include <new>

std::string WithFullStop(std::string Text) {
    // Unsigned, so that a text ending in a UTF-8 byte above 0x7F gains its full stop even where
    // char is signed.
    if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.')
        Text += '.';
    return Text;
}

std::string ProgramTitle(const std::string& ProgramPath) {
    // Both separators: a Windows program is started as C:\...\NAME.EXE.
    const auto Slash = ProgramPath.find_last_of("/\\");
    std::string Title = Slash == std::string::npos ? ProgramPath : ProgramPath.substr(Slash + 1);
    Title = Title.substr(0, Title.find('.'));
    return Title.empty() ? Title : Title.substr(0, 1) + FoldCase(std::string_view(Title).substr(1));
}

TErrorReport ErrorReportFor(const std::string& What, const std::string& ProgramPath) {
    return {WithFullStop(What), ProgramTitle(ProgramPath)};
}

std::string NamingTheFile(const EInOutError& Error, bool ToStandardOutput) {
    const std::string Text = Error.what();
    const std::string Quoted = "\"" + Error.FileName() + "\": ";
    switch (Error.Role()) {
    case TFileRole::frMember:
        return "Mitgliederdatei " + Quoted + Text;
    case TFileRole::frRate:
        return "Beitragssatzdatei " + Quoted + Text;
    case TFileRole::frTarget:
        if (!ToStandardOutput)
            return "Zieldatei " + Quoted + Text;
        return Text.find("Standardausgabe") == std::string::npos ? "Standardausgabe: " + Text
                                                                 : Text;
    case TFileRole::frNone:
        break;
    }
    return Text;
}

std::string FailureText(const std::exception& Failure) {
    // Also catches types derived from bad_alloc.
    if (dynamic_cast<const std::bad_alloc*>(&Failure))
        return "Nicht genug Arbeitsspeicher";
    return Failure.what();
}

void ShowErrorReport(const std::exception& Failure, const std::string& ProgramPath,
                     const TShowMessageBox& ShowMessageBox) {
    const TErrorReport Report = ErrorReportFor(FailureText(Failure), ProgramPath);
    ShowMessageBox(Report.Text, Report.Caption, TMessageBoxStyle::mbError);
}
