// mitgliederexport-cli: the export of the window, for treasurers who export by
// script. Same checks, same messages, same bytes.
#include "CommandLine.h"
#include "ErrorReport.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Help.h"
#include "InOutError.h"
#include "Messages.h"
#include "Platform.h"
#include "Signals.h"
#include "SplitRowsWarning.h"
#include "Summary.h"
#include "TextExport.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

enum TExitCode {
    exCompleted = 0,
    exStopped = 1,
    exInOutError = 2,
    exUsage = 64,
    // A stop signal ends the export with 128 + its number, as a shell
    // reports a program the signal killed.
    exSignalBase = 128,
};

// Standard output opened for reading only (- 1<FILE): said plainly, since
// "not open" would be false.
constexpr const char* ReadOnlyStandardOutputText =
    "Auf die Standardausgabe kann nicht geschrieben werden: sie ist nur zum Lesen geöffnet";

int UsageError(const TMessages& Messages, const std::string& Fault) {
    Messages.Line(Fault);
    Messages.Line(UsageHint);
    return exUsage;
}

// After a completed export without quoting: the lines a reader will take
// apart wrongly, counted, and what helps.
void NoteMisreadMembers(const TMessages& Messages, const TExportReport& Report) {
    const std::uint64_t Count = Report.MembersMisread;
    if (Count == 0)
        return;
    Messages.Note(
        (Count == 1 ? std::string("Bei 1 Mitglied enthält ein Feld")
                    : "Bei " + std::to_string(Count) + " Mitgliedern enthalten Felder") +
        " das Trennzeichen, einen Wagenrücklauf (CR) oder einen Zeilenvorschub (LF); " +
        (Count == 1 ? "seine Zeile wird" : "ihre Zeilen werden") +
        " beim Einlesen in andere Spalten oder Zeilen zerlegt. --csv setzt solche Felder in "
        "Anführungszeichen." +
        (Report.SuggestedSeparator ? std::string(" ").append(SuggestedSeparatorText(Report)) : ""));
}

// An .MGB export with rate columns that found no rate file: the window
// shows the fallback in silence; a script's author should learn why.
void NoteMissingRateFile(const TMessages& Messages, const TExportOptions& Options,
                         const TExportReport& Report) {
    if (!Report.RateFileMissing)
        return;
    const bool Both = Options.WithRateName && Options.WithRateAmount;
    const std::string Folder = fsys::SplitFolder(Report.RateFileName).first;
    const std::string Why =
        Report.RateFolderError == 0
            ? "Die Beitragssatzdatei \"" + Report.RateFileName + "\" wurde nicht gefunden"
            : "Der Ordner \"" + (Folder.empty() ? "." : Folder) + "\" ließ sich nicht auflisten (" +
                  InOutErrorText(Report.RateFolderError) + "), so dass die Beitragssatzdatei \"" +
                  Report.RateFileName +
                  "\" nicht in anderer Groß- und Kleinschreibung gesucht werden konnte";
    Messages.Note(Why + "; in " + (Both ? "den Spalten" : "der Spalte") +
                  " des Beitragssatzes steht daher bei jedem Mitglied " +
                  (Both                   ? "\"Lesefehler!\" und \"0,00\""
                   : Options.WithRateName ? "\"Lesefehler!\""
                                          : "\"0,00\"") +
                  ". --rates nennt eine Beitragssatzdatei an anderem Ort.");
}

// The error report's text, as the window shows it, with the file named. Its
// caption, the program's title, would only repeat the prefix.
int ReportInOutError(const TMessages& Messages, const EInOutError& Error, bool ToStandardOutput) {
    Messages.Line(WithFullStop(NamingTheFile(Error, ToStandardOutput)));
    return exInOutError;
}

// The cancellation by a stop signal, reported like the export's failures.
// Text is the cancellation's own, which may add that the last line is torn.
int ReportStopped(const TMessages& Messages, int Signal, std::string Text = CancelledText) {
    const std::string Name = StopSignalName(Signal);
    const std::size_t After = Text.starts_with(CancelledText) ? std::strlen(CancelledText) : 0;
    Text.insert(After, " (Signal " + (Name.empty() ? std::to_string(Signal) : Name) + ")");
    Messages.Line(WithFullStop(Text));
    return exSignalBase + Signal;
}

// Standard output that cannot take text, found before anything is opened: a
// closed one, or the export's first file would become descriptor 1.
std::optional<EInOutError> StandardOutputUnusable() {
    std::optional<EInOutError> Error;
    switch (StandardOutputState()) {
    case TStandardOutput::soWritable:
        return Error;
    case TStandardOutput::soClosed:
        Error.emplace(EBADF, ClosedStandardOutputText);
        break;
    case TStandardOutput::soReadOnly:
        Error.emplace(EBADF, ReadOnlyStandardOutputText);
        break;
    }
    Error->NameFile(TFileRole::frTarget, "");
    return Error;
}

// Standard output into a file under Tolmarix's names (--help >>M.BTR): the
// text would end up inside a member or rate file, as the export's would.
std::optional<EInOutError> StandardOutputIntoTolmarixFile() {
    const TFileHandle Output(fsys::DuplicateStandardOutput());
    if (!Output.IsOpen())
        return std::nullopt;
    try {
        RefuseTolmarixFileBehind(Output.Handle());
    } catch (EInOutError& Error) {
        Error.NameFile(TFileRole::frTarget, "");
        return Error;
    }
    return std::nullopt;
}

// --help and --version: text a caller asked for, so one that does not arrive
// (standard output closed or on a full disk) is a failure, as with every
// other tool.
int PrintOnStandardOutput(const TMessages& Messages, std::string_view Text) {
    if (const auto Unusable = StandardOutputUnusable())
        return ReportInOutError(Messages, *Unusable, true);
    if (const auto Refused = StandardOutputIntoTolmarixFile())
        return ReportInOutError(Messages, *Refused, true);
    int Failure = 0;
    if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size())
        Failure = errno;
    if (std::fflush(stdout) != 0 && Failure == 0)
        Failure = errno;
    if (Failure == 0)
        return exCompleted;
    EInOutError Error = Failure == EBADF ? EInOutError(EBADF, ClosedStandardOutputText)
                                         : EInOutError(Failure == 0 ? EIO : Failure);
    Error.NameFile(TFileRole::frTarget, "");
    return ReportInOutError(Messages, Error, true);
}

// The message boxes of the window, on the terminal. The overwrite question is
// asked only when someone can answer it; a script gets No unless -y was given.
bool ShowOnTerminal(const TMessages& Messages, const std::string& Text, const std::string& Caption,
                    TMessageBoxStyle Style, const TCommandLine& Line) {
    if (Style != TMessageBoxStyle::mbWarningYesNo) {
        Messages.Line(Caption + ": " + Text);
        return false;
    }
    if (Line.Overwrite)
        return true;
    // A question nobody can see is not asked either. -y is suggested only
    // where the export would not refuse the target anyway.
    if (!StandardInputIsInteractive() || Messages.Muted()) {
        Messages.Line(Caption + ": " + Text + " Nein (keine Rückfrage möglich" +
                      (TargetRefusedAnyway(Line.Options) ? ")" : "; -y überschreibt)"));
        return false;
    }
    Messages.Ask(Caption + ": " + Text + " [j/N] ");
    std::string Answer;
    if (!WaitForTypedLine() || !std::getline(std::cin, Answer)) {
        // A stop signal ends the wait; its report starts on a line of its own.
        if (StopSignal() != 0)
            Messages.EndLine();
        return false;
    }
    return Answer == "j" || Answer == "J" || Answer == "ja" || Answer == "Ja";
}

// A file failure of the export or the summary, or the stop that came with it.
int ReportFailure(const TMessages& Messages, const EInOutError& Error, bool ToStandardOutput) {
    // A failure that came with the signal (the reader of a pipe stopped
    // by the same Ctrl+C) is told as well.
    const int Signal = StopSignal();
    const bool Cancelled = Error.ErrorCode() == ioCancelled;
    if (!Cancelled || Signal == 0)
        ReportInOutError(Messages, Error, ToStandardOutput);
    if (Signal == 0)
        return exInOutError;
    return ReportStopped(Messages, Signal, Cancelled ? Error.what() : CancelledText);
}

// --summary: the table on standard output, aligned or as CSV; the checks
// and failures as for an export.
int RunSummary(TCommandLine& Line, TMessages& Messages) {
    TExportOptions& Options = Line.Options;
    Options.CancelRequested = [] { return StopSignal() != 0; };
    const TShowMessageBox Show = [&Messages, &Line](const std::string& Text,
                                                    const std::string& Caption,
                                                    TMessageBoxStyle Style) {
        return ShowOnTerminal(Messages, Text, Caption, Style, Line);
    };
    try {
        const std::optional<TSummary> Summary = SummariseMemberFile(Options, Show);
        if (!Summary)
            return StopSignal() != 0 ? ReportStopped(Messages, StopSignal()) : exStopped;
        return PrintOnStandardOutput(Messages, Options.Csv ? SummaryCsv(*Summary, Options)
                                                           : SummaryText(*Summary));
    } catch (const EInOutError& Error) {
        return ReportFailure(Messages, Error, false);
    }
}

// The export and its report: notes after a completed one, the failure or the
// stop otherwise.
int RunExport(TCommandLine& Line, TMessages& Messages) {
    TExportOptions& Options = Line.Options;
    Options.CancelRequested = [] { return StopSignal() != 0; };
    if (Options.ToStandardOutput)
        if (const auto Unusable = StandardOutputUnusable())
            return ReportInOutError(Messages, *Unusable, true);
    // Whatever is said then would overwrite the target's text. (Standard
    // error into the member file or a rate file was muted before the
    // command line was read.)
    if (!Messages.Muted() && StandardErrorIsTheTarget(Options))
        Messages.Mute();
    const TShowMessageBox Show = [&Messages, &Line](const std::string& Text,
                                                    const std::string& Caption,
                                                    TMessageBoxStyle Style) {
        return ShowOnTerminal(Messages, Text, Caption, Style, Line);
    };
    try {
        TExportReport Report;
        if (ExportMemberFile(Options, Show, &Report) != TExportOutcome::eoCompleted)
            return StopSignal() != 0 ? ReportStopped(Messages, StopSignal()) : exStopped;
        NoteMissingRateFile(Messages, Options, Report);
        NoteMisreadMembers(Messages, Report);
        return exCompleted;
    } catch (const EInOutError& Error) {
        return ReportFailure(Messages, Error, Options.ToStandardOutput);
    }
}

} // namespace

int Run(int argc, char* argv[], TMessages& Messages) {
    TCommandLinePlatform Platform(argc, argv);
    // Not even a usage error may be written into a member or rate file.
    if (StandardErrorIsMemberData(CommandLineNames(Platform.Argc(), Platform.Argv())))
        Messages.Mute();
    CatchStopSignals();
    TCommandLine Line = ReadCommandLine(Platform.Argc(), Platform.Argv());
    if (Line.Quiet)
        Messages.Quieten();
    switch (Line.Action) {
    case TAction::acUsageError:
        return UsageError(Messages, Line.Fault);
    case TAction::acHelp:
        return PrintOnStandardOutput(Messages, HelpText(ThisSystem));
    case TAction::acVersion:
        return PrintOnStandardOutput(Messages, "mitgliederexport-cli " MGX_VERSION "\n");
    case TAction::acExport:
        break;
    }
    return Line.Summary ? RunSummary(Line, Messages) : RunExport(Line, Messages);
}

int main(int argc, char* argv[]) {
    TMessages Messages;
    try {
        return Run(argc, argv, Messages);
    } catch (const std::bad_alloc& Failure) {
        // The export takes its memory before the target is opened: an
        // existing target is as it was.
        Messages.Line(WithFullStop(FailureText(Failure)));
        return exInOutError;
    }
}
