// The page's binding: the window of form/ for the browser. The page builds
// its controls from the design exported here, hands the user's input to the
// model, and shows what the model and the export say. Every text the page
// shows comes from here: the form's and the core's own, and the few that
// only the page needs.
#include "BrowserFiles.h"
#include "Cp1252.h"
#include "ErrorReport.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "MainformBinding.h"
#include "MainformDesign.h"
#include "MainformModel.h"
#include "RateTable.h"
#include "SplitRowsWarning.h"
#include "Summary.h"
#include "TextExport.h"
#include "Workbook.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using emscripten::val;

// clang-format off
EM_ASYNC_JS(int, mgx_show_message, (const char* Text, const char* Caption, int Style,
                                    const char* Buttons), {
    return await MgxHost.showMessage(UTF8ToString(Text), UTF8ToString(Caption), Style,
                                     UTF8ToString(Buttons).split(String.fromCharCode(10))) ? 1 : 0;
});
EM_JS(int, mgx_cancel_requested, (), {
    return MgxHost.cancelRequested() ? 1 : 0;
});
EM_JS(void, mgx_progress, (double Done, double Size), {
    MgxHost.progress(Done, Size);
});
// clang-format on

namespace {

// The error report's caption: the program's title, as the desktop shows it.
constexpr const char* ProgramPath = "mitgliederexport";

// The page's own control: the workbook choice beside Ziel-Datei. The desktop
// windows leave it to the target's name, which the page's box only shows and
// changes, so that the name stays what decides (NamesWorkbook) and the box
// never disagrees with what is written. Placed under Ziel-Datei, aligned with
// its field, and reached by Tab right after it, as the page's order is the
// order its controls are seen in.
constexpr const char* WorkbookBoxName = "CheckBox4";
constexpr const char* WorkbookBoxCaption = "Als Excel-Arbeitsmappe (.xlsx)";
constexpr const char* WorkbookBoxDescription =
    "Schreibt statt der Textdatei eine Arbeitsmappe, die Excel und LibreOffice Calc mit einem "
    "Doppelklick öffnen; der Name der Ziel-Datei endet dann auf .xlsx.";
constexpr TDesignRect WorkbookBoxRect{96, 56, 265, 17};
constexpr std::string_view WorkbookExtension = ".xlsx";

// The page's other own control: only the members who have not paid, as the
// command line's --unpaid. The desktop windows keep their layout and offer
// the list through the workbook's filter. Placed under the paid column's box.
constexpr const char* UnpaidBoxName = "CheckBox5";
constexpr const char* UnpaidBoxCaption = "Nur Mitglieder, die noch nicht bezahlt haben";
constexpr const char* UnpaidBoxDescription =
    "Exportiert nur die Mitglieder, deren Beitrag noch nicht bezahlt ist; die "
    "Beitragsübersicht zählt alle.";
constexpr TDesignRect UnpaidBoxRect{16, 192, 345, 17};

// A box of the page's own, for its design.
val PageBox(const char* Name, const TDesignRect& Rect, const char* Caption,
            const char* Description) {
    val Box = val::object();
    Box.set("name", std::string(Name));
    Box.set("kind", std::string("checkbox"));
    Box.set("left", Rect.Left);
    Box.set("top", Rect.Top);
    Box.set("width", Rect.Width);
    Box.set("text", std::string(Caption));
    Box.set("accelerator", -1);
    Box.set("focusTarget", std::string());
    Box.set("maxLength", 0);
    Box.set("accessibleName", std::string(Caption));
    Box.set("accessibleDescription", std::string(Description));
    return Box;
}

// What helps against a line break in a field on the page, which has no
// command line: a workbook keeps every field in its cell.
std::string LineBreakRemedy() {
    return std::string("kreuzen Sie \"") + WorkbookBoxCaption +
           "\" an und exportieren Sie noch einmal: In der Arbeitsmappe bleibt jedes Feld in "
           "seiner Zelle.";
}

// What a control does on the page where it differs from the window, for a
// screen reader: the page stays open after an export, downloads its target
// and takes the rate file with the member file. nullptr: as in the window.
const char* PageDescription(TControlId Id) {
    switch (Id) {
    case TControlId::ciBitBtn1:
        return "Exportiert die Mitglieder-Datei und lädt die Ziel-Datei herunter; die Seite "
               "bleibt offen.";
    case TControlId::ciBitBtn2:
        return "Bricht einen laufenden Export ab oder setzt die Seite zurück.";
    case TControlId::ciButton1:
        return "Wählt die Mitglieder-Datei aus, bei einer .MGB zusammen mit ihrer "
               "Beitragssatz-Datei (.BTR), und schlägt die Ziel-Datei vor.";
    case TControlId::ciEdit2:
        return "Name der Datei, die heruntergeladen wird: ein einfacher Dateiname ohne Ordner.";
    default:
        return nullptr;
    }
}

// The field a caption names: its focus target, or else the edit right of it
// in its row ("" for none), so that every field has its caption as label.
std::string LabelledField(const TControlDesign& Label) {
    if (Label.FocusTarget)
        return DesignOf(*Label.FocusTarget).Name;
    const TControlDesign* Field = nullptr;
    for (const TControlDesign& Control : ControlDesigns)
        if (Control.Kind == TControlKind::ckEdit &&
            std::abs(Control.Rect.Top - Label.Rect.Top) <= 6 &&
            Control.Rect.Left > Label.Rect.Left && (!Field || Control.Rect.Left < Field->Rect.Left))
            Field = &Control;
    return Field ? Field->Name : "";
}

bool NamesMemberFile(const std::string& FileName) {
    return MemberFormatOfName(FileName).has_value();
}

// A rate file chosen on its own: it completes the member file chosen before.
bool NamesRateFile(const std::string& FileName) {
    return NamedLikeTolmarixFile(FileName) && !NamesMemberFile(FileName);
}

// Where a file name's extension begins (its last dot, in its last part), or
// its end for a name without one.
std::size_t ExtensionStart(std::string_view FileName) {
    const std::size_t Dot = FileName.find_last_of("./\\");
    return Dot != std::string_view::npos && FileName[Dot] == '.' ? Dot : FileName.size();
}

// The browser's file chooser answers before the model asks: the page opens
// it, and the model's Browse then takes the file the user chose.
class TChosenMemberFile final : public TOpenDialog {
public:
    bool Execute() override {
        if (FAnswer.empty())
            return false;
        SetFileName(FAnswer);
        FAnswer.clear();
        return true;
    }
    void Answer(std::string FileName) { FAnswer = std::move(FileName); }

private:
    std::string FAnswer;
};

const char* KindName(TControlKind Kind) {
    switch (Kind) {
    case TControlKind::ckLabel:
        return "label";
    case TControlKind::ckEdit:
        return "edit";
    case TControlKind::ckButton:
        return "button";
    case TControlKind::ckBitBtnOK:
        return "ok";
    case TControlKind::ckBitBtnCancel:
        return "cancel";
    case TControlKind::ckRadioButton:
        return "radio";
    case TControlKind::ckCheckBox:
        return "checkbox";
    }
    return "";
}

// Where the accelerator letter stands in the shown caption, -1 for none.
int AcceleratorIndex(std::string_view Caption) {
    int Shown = 0;
    for (std::size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == '&' && I + 1 < Caption.size()) {
            if (Caption[I + 1] != '&')
                return Shown;
            ++I;
        }
        // Counted in UTF-16 code units, as the page's strings are.
        const auto Byte = static_cast<unsigned char>(Caption[I]);
        if ((Byte & 0xC0) != 0x80)
            Shown += Byte >= 0xF0 ? 2 : 1;
    }
    return -1;
}

val StringList(const std::vector<std::string>& Items) {
    val List = val::array();
    for (const std::string& Item : Items)
        List.call<void>("push", Item);
    return List;
}

// The patterns of OpenDialog1 as the file input's accept list: "*.MGL;*.MGB"
// gives ".MGL,.MGB".
std::string AcceptList(std::string_view Patterns) {
    std::string Accept;
    for (const char C : Patterns) {
        if (C == '*')
            continue;
        Accept += C == ';' ? ',' : C;
    }
    return Accept;
}

// One line of the preview's CSV (RFC 4180, Windows-1252) as its fields.
std::vector<std::string> CsvFields(const std::string& Bytes, std::size_t& At, char Separator) {
    std::vector<std::string> Fields(1);
    bool Quoted = false;
    while (At < Bytes.size()) {
        const char C = Bytes[At++];
        if (Quoted) {
            if (C == '"' && At < Bytes.size() && Bytes[At] == '"') {
                Fields.back() += '"';
                ++At;
            } else if (C == '"') {
                Quoted = false;
            } else {
                Fields.back() += C;
            }
        } else if (C == '"') {
            Quoted = true;
        } else if (C == Separator) {
            Fields.emplace_back();
        } else if (C == '\r' && At < Bytes.size() && Bytes[At] == '\n') {
            ++At;
            break;
        } else {
            Fields.back() += C;
        }
    }
    for (std::string& Field : Fields)
        Field = Cp1252ToUtf8(Field);
    return Fields;
}

// The rate columns that show the fallback because the rate file is missing.
std::string MissingRateFileNote(const TExportOptions& Options, const TExportReport& Report) {
    const TRateEntry& Fallback = FallbackRateEntry();
    const std::string Label = "\"" + Cp1252ToUtf8(Fallback.Bezeichnung.Text()) + "\"";
    const std::string Amount = "\"" + FormatRateAmount(Fallback.Betrag) + "\"";
    const bool Both = Options.WithRateName && Options.WithRateAmount;
    return "Die Beitragssatzdatei \"" + Report.RateFileName +
           "\" ist nicht unter den gewählten Dateien; in " + (Both ? "den Spalten" : "der Spalte") +
           " des Beitragssatzes steht daher bei jedem " + "Mitglied " +
           (Both                   ? Label + " und " + Amount
            : Options.WithRateName ? Label
                                   : Amount) +
           ". Wählen Sie die Beitragssatzdatei zusammen mit der Mitgliederdatei aus.";
}

// How many members went into which file.
std::string Summary(std::uint64_t Members, const std::string& Target) {
    return (Members == 1 ? std::string("1 Mitglied steht")
                         : std::to_string(Members) + " Mitglieder stehen") +
           " in der Datei \"" + Target + "\".";
}

class TWebForm {
public:
    TWebForm() { Start(); }

    // The window as laid out, for the page to build its controls from.
    static val Design() {
        val Design = val::object();
        Design.set("caption", std::string(MainformDesign.Caption));
        Design.set("description", std::string(MainformAccessibleDescription));
        Design.set("defaultButton", std::string(DesignOf(MainformDesign.DefaultButton).Name));
        Design.set("cancelButton", std::string(DesignOf(MainformDesign.CancelButton).Name));
        Design.set("firstFocus", std::string(DesignOf(MainformDesign.FirstFocus).Name));
        Design.set("separator", std::string(DesignOf(TControlId::ciEdit3).Name));
        Design.set("memberFiles", std::string(OpenDialog1Design.FilterName));
        // The rate file is chosen together with the member file.
        Design.set("accept", AcceptList(OpenDialog1Design.FilterPattern) + ",.BTR");
        val Controls = val::array();
        for (const TControlDesign& Control : ControlDesigns) {
            val C = val::object();
            C.set("name", std::string(Control.Name));
            C.set("kind", std::string(KindName(Control.Kind)));
            C.set("left", Control.Rect.Left);
            C.set("top", Control.Rect.Top);
            C.set("width", Control.Rect.Width);
            const std::string Caption = Control.Caption ? Control.Caption : "";
            C.set("text", DisplayCaption(Caption));
            C.set("accelerator", AcceleratorIndex(Caption));
            C.set("focusTarget",
                  Control.FocusTarget ? std::string(DesignOf(*Control.FocusTarget).Name) : "");
            C.set("maxLength", Control.MaxLength);
            const TAccessibleText& Accessible = AccessibleTextOf(Control.Id);
            C.set("accessibleName", std::string(Accessible.Name));
            const char* const OnPage = PageDescription(Control.Id);
            C.set("accessibleDescription", std::string(OnPage ? OnPage : Accessible.Description));
            if (Control.Kind == TControlKind::ckLabel)
                C.set("labelFor", LabelledField(Control));
            Controls.call<void>("push", C);
        }
        Controls.call<void>("push", PageBox(WorkbookBoxName, WorkbookBoxRect, WorkbookBoxCaption,
                                            WorkbookBoxDescription));
        Controls.call<void>(
            "push", PageBox(UnpaidBoxName, UnpaidBoxRect, UnpaidBoxCaption, UnpaidBoxDescription));
        Design.set("controls", Controls);
        return Design;
    }

    // The page's own texts, which the desktop has no need of.
    static val PageTexts() {
        val Texts = val::object();
        Texts.set("preview", std::string("Vorschau: die ersten 10 Mitglieder"));
        Texts.set("summary", std::string("Beitragsübersicht: alle Mitglieder der Mitgliederdatei"));
        Texts.set("previewEmpty", std::string("Die Mitgliederdatei enthält keine Mitglieder."));
        Texts.set("progress", std::string("Export läuft"));
        Texts.set("download", std::string("Noch einmal herunterladen"));
        Texts.set("downloadWholeLines", std::string("Die ganzen Zeilen herunterladen"));
        Texts.set("dropHint", std::string("Mitgliederdatei und Beitragssatzdatei (.BTR) hierher "
                                          "ziehen oder mit \u2022\u2022\u2022 auswählen."));
        Texts.set("privacy", std::string("Die Dateien verlassen diesen Computer nicht: die Seite "
                                         "arbeitet ohne Netz."));
        // For when the Worker itself fails (its WebAssembly stops): said by
        // the page, which has it from the start.
        Texts.set("broken", std::string("In der Seite ist ein innerer Fehler aufgetreten; sie kann "
                                        "nicht weiterarbeiten, und von diesem Export wird nichts "
                                        "heruntergeladen. Bitte laden Sie die Seite neu und "
                                        "wählen Sie die Dateien noch einmal aus."));
        Texts.set("brokenCaption", ProgramTitle(ProgramPath));
        Texts.set("undeliverable",
                  std::string("Der Browser kann die Ziel-Datei \"%1\" nicht ganz bereitstellen: "
                              "Sie ist größer, als er für einen Download im Speicher hält. Es "
                              "wurde nichts heruntergeladen."));
        Texts.set("deliveredElsewhere",
                  std::string("Firefox liefert auch so große Dateien ganz, ebenso das Programm "
                              "Mitgliederexport auf dem Computer."));
        Texts.set("saveInstead", std::string("Mit \"In eine Datei schreiben …\" schreibt die "
                                             "Seite sie stattdessen Stück für Stück in eine "
                                             "Datei, die Sie wählen."));
        Texts.set("saveAs", std::string("In eine Datei schreiben …"));
        Texts.set("written", std::string("Die Ziel-Datei ist ganz in die gewählte Datei "
                                         "geschrieben."));
        Texts.set("writtenWholeLines", std::string("Die ganzen Zeilen vor dem Fehler stehen "
                                                   "in der gewählten Datei."));
        Texts.set("unwritten",
                  std::string("Die gewählte Datei ließ sich nicht ganz schreiben; von diesem "
                              "Export steht nichts darin. Wählen Sie eine Datei an einem Ort mit "
                              "genug freiem Platz."));
        Texts.set("radioGroup", std::string("Erste Zeile der Ziel-Datei"));
        // A dropped folder the browser does not open for a page from the
        // disk (Chromium's), %1 its name.
        Texts.set("folderUnread",
                  std::string("Den Ordner \"%1\" öffnet dieser Browser für eine Seite, die "
                              "von der Festplatte geöffnet ist, nicht. Ziehen Sie die Dateien "
                              "darin selbst hierher, oder wählen Sie sie mit "
                              "\u2022\u2022\u2022 aus."));
        Texts.set("moreColumns", std::string("Weitere Spalten folgen rechts: Die Tabelle lässt "
                                             "sich waagerecht verschieben."));
        return Texts;
    }

    // What the controls hold, UTF-8, as the model keeps them: by control
    // name, as form/ binds them, and the page's workbook box.
    val State() const {
        val S = val::object();
        for (const TControlBinding& Binding : ControlBindings) {
            const std::string Name = DesignOf(Binding.Id).Name;
            if (Binding.Text)
                S.set(Name, (*FModel).*Binding.Text);
            else
                S.set(Name, Ticked(*FModel, Binding));
        }
        S.set(WorkbookBoxName, FWorkbook);
        S.set(UnpaidBoxName, FUnpaid);
        return S;
    }

    // The user's edits since the page last asked, by control name: only the
    // controls the user changed, so that a state the page has not yet shown
    // cannot undo what the model made of an earlier edit. Answers the state.
    val Edit(val Changes) {
        for (const TControlBinding& Binding : ControlBindings) {
            const std::string Name = DesignOf(Binding.Id).Name;
            if (!Changes.call<bool>("hasOwnProperty", Name))
                continue;
            const val Value = Changes[Name];
            if (Binding.Id == TControlId::ciEdit2)
                TypeTarget(Value.as<std::string>());
            else if (Binding.Text)
                (*FModel).*Binding.Text = Value.as<std::string>();
            else
                SetTicked(*FModel, Binding, Value.as<bool>());
        }
        if (Changes.call<bool>("hasOwnProperty", std::string(WorkbookBoxName)))
            TickWorkbook(Changes[WorkbookBoxName].as<bool>());
        if (Changes.call<bool>("hasOwnProperty", std::string(UnpaidBoxName)))
            FUnpaid = Changes[UnpaidBoxName].as<bool>();
        return State();
    }

    // The files the user chose or dropped, each with the page's key for it:
    // they form the folder the export sees. A choice with a member file (by
    // the core's rule) replaces the files chosen before. So does one with no
    // member file, unless it holds only rate files and a member file is
    // chosen already: then they join it, in the place of one of the same
    // name. Answers the file for Mitglieder-Datei ("" when the choice joins):
    // the first member file, or else the first file, which the desktop's
    // check then tells is none; a note where the choice held more than one
    // member file; and the keys of the files the folder holds now.
    static val ChooseFiles(val Files) {
        std::vector<browserfiles::TChosenFile> New;
        std::vector<std::string> Members;
        bool OnlyRateFiles = true;
        const auto Count = Files["length"].as<unsigned>();
        for (unsigned I = 0; I < Count; ++I) {
            browserfiles::TChosenFile File{
                Files[I]["name"].as<std::string>(),
                static_cast<std::uint64_t>(Files[I]["size"].as<double>()),
                static_cast<std::uint32_t>(Files[I]["key"].as<double>())};
            if (NamesMemberFile(File.Name))
                Members.push_back(File.Name);
            OnlyRateFiles = OnlyRateFiles && NamesRateFile(File.Name);
            New.push_back(std::move(File));
        }
        const auto& Before = browserfiles::ChosenFiles();
        const bool Joins =
            Members.empty() && OnlyRateFiles &&
            std::any_of(Before.begin(), Before.end(), [](const browserfiles::TChosenFile& File) {
                return NamesMemberFile(File.Name);
            });
        std::vector<browserfiles::TChosenFile> Chosen;
        if (Joins)
            for (const browserfiles::TChosenFile& Held : Before) {
                const auto SameName = [&](const browserfiles::TChosenFile& File) {
                    return File.Name == Held.Name;
                };
                if (std::none_of(New.begin(), New.end(), SameName))
                    Chosen.push_back(Held);
            }
        std::string Member;
        if (!Members.empty())
            Member = Members.front();
        else if (!Joins && !New.empty())
            Member = New.front().Name;
        Chosen.insert(Chosen.end(), New.begin(), New.end());
        val Held = val::array();
        for (const browserfiles::TChosenFile& File : Chosen)
            Held.call<void>("push", static_cast<double>(File.Key));
        browserfiles::ChooseFiles(std::move(Chosen));
        val Choice = val::object();
        Choice.set("member", Member);
        Choice.set("held", Held);
        if (Members.size() > 1) {
            std::string Others;
            for (std::size_t I = 1; I < Members.size(); ++I)
                Others += (I > 1 ? ", \"" : "\"") + Members[I] + "\"";
            Choice.set("note", "Unter den gewählten Dateien sind mehrere Mitgliederdateien. Die "
                               "Seite nimmt \"" +
                                   Member + "\"; nicht genommen: " + Others +
                                   ". Um eine andere zu exportieren, wählen Sie sie allein aus.");
        }
        return Choice;
    }

    // Browse (Button1), answered with the member file the user chose.
    val Browse(const std::string& MemberFile) {
        FDialog->Answer(MemberFile);
        FModel->Click(TControlId::ciButton1);
        // The browser saves a download only under a plain name: the
        // proposal for a member file named otherwise is one it saves.
        FModel->Edit2 = browserfiles::SavableName(FModel->Edit2);
        // The proposal is a text file's name; a ticked box keeps asking for
        // a workbook.
        if (!MemberFile.empty() && FWorkbook) {
            FWorkbook = false;
            TickWorkbook(true);
        }
        return State();
    }

    // Abbrechen: the desktop closes its window; the page starts afresh.
    val Reset() {
        if (FModel->Click(TControlId::ciBitBtn2) == TWindowAfter::waCloses) {
            browserfiles::ChooseFiles({});
            Start();
        }
        return State();
    }

    // OK: the export of the model's options into the download. The target's
    // bytes reach the page as they are written.
    val Export() {
        TExportOptions Options = FModel->ExportOptions();
        Options.UnpaidOnly = FUnpaid;
        Options.CancelRequested = [] { return mgx_cancel_requested() != 0; };
        TExportReport Report;
        browserfiles::TSession Session;
        Session.Target = Options.TargetFileName;
        Session.MemberFile = Options.SourceFileName;
        Session.Progress = [](std::uint64_t Done, std::uint64_t Size) {
            mgx_progress(static_cast<double>(Done), static_cast<double>(Size));
        };
        const browserfiles::TSessionScope Scope(std::move(Session));
        val Result = val::object();
        Result.set("target", Options.TargetFileName);
        try {
            RefuseUnsavableTarget(Options.TargetFileName);
            RefuseChangedFiles(Options);
            const TExportOutcome Outcome = ExportMemberFile(Options, ShowOnPage, &Report);
            Result.set("outcome", std::string(Outcome == TExportOutcome::eoCompleted ? "completed"
                                                                                     : "stopped"));
        } catch (const EInOutError& Failure) {
            if (Failure.ErrorCode() == ioCancelled) {
                Result.set("outcome", std::string("cancelled"));
                return Result;
            }
            ShowFailure(Failure);
            Result.set("outcome", std::string("failed"));
            // A text target keeps the whole lines written before a read
            // failed, as the desktop's does; a workbook keeps nothing.
            if (Failure.Role() == TFileRole::frMember && !WritesWorkbook(Options) &&
                Report.MembersExported > 0) {
                Result.set("summary", Summary(Report.MembersExported, Options.TargetFileName));
                Result.set("wholeLines",
                           std::string(Failure.ErrorCode() == ioReadBeyondEnd
                                           ? "Die Mitgliederdatei endet mitten in einem Mitglied."
                                           : "Die Mitgliederdatei ließ sich nicht bis zu ihrem "
                                             "Ende lesen.") +
                               " Die ganzen Zeilen davor, wie sie auch das Programm auf dem "
                               "Computer in der Zieldatei hinterlässt, können Sie trotzdem "
                               "herunterladen.");
            }
            return Result;
        } catch (const std::exception& Failure) {
            ShowErrorReport(Failure, ProgramPath, ShowOnPage);
            Result.set("outcome", std::string("failed"));
            return Result;
        }
        Result.set("summary", Summary(Report.MembersExported, Options.TargetFileName));
        if (Report.RateFileMissing)
            Result.set("note", MissingRateFileNote(Options, Report));
        // Lines a spreadsheet will split: the window's warning, which names
        // a separator that helps. The page shows it once the download has
        // begun, as the desktop warns after writing.
        const std::string Warning = SplitRowsWarning(Report, Options.Separator, LineBreakRemedy());
        if (!Warning.empty()) {
            Result.set("warning", Warning);
            Result.set("warningCaption", std::string(SplitRowsCaption));
        }
        return Result;
    }

    // The first members as the export would write them, with the chosen
    // columns: the export itself runs on the first records, quoting its
    // fields so that the page can show each in a cell of its own. Answers
    // nothing where the export would stop at a check.
    val Preview() {
        TExportOptions Options = FModel->ExportOptions();
        Options.UnpaidOnly = FUnpaid;
        Options.TargetFileName = "\x01preview";
        Options.Separator = ";";
        Options.WithFieldNames = true;
        Options.Csv = true;
        std::string Bytes;
        browserfiles::TSession Session;
        Session.Target = Options.TargetFileName;
        // The unpaid members among the first ones read: as many as one of
        // the page's slices holds.
        Session.ReadLimit = FUnpaid ? UnpaidPreviewBytes : PreviewMembers * RecordSizeOf(mfMGB);
        Session.Kept = &Bytes;
        // The messages come when the user presses OK.
        const TShowMessageBox Quiet = [](const std::string&, const std::string&, TMessageBoxStyle) {
            return false;
        };
        TExportReport Report;
        try {
            const browserfiles::TSessionScope Scope(std::move(Session));
            if (ExportMemberFile(Options, Quiet, &Report) != TExportOutcome::eoCompleted)
                return val::null();
        } catch (const EInOutError& Failure) {
            // The last record read may be cut by the preview's limit: the
            // whole lines before it are what counts. Any other failure
            // leaves nothing to show; OK then tells it.
            if (Failure.ErrorCode() != ioReadBeyondEnd)
                return val::null();
        }
        val Rows = val::array();
        for (std::size_t At = 0, Count = 0; At < Bytes.size() && Count <= PreviewMembers; ++Count)
            Rows.call<void>("push", StringList(CsvFields(Bytes, At, ';')));
        val Result = val::object();
        Result.set("rows", Rows);
        Result.set("caption", std::string(FUnpaid ? "Vorschau: die ersten 10 Mitglieder, die noch "
                                                    "nicht bezahlt haben"
                                                  : "Vorschau: die ersten 10 Mitglieder"));
        if (Report.RateFileMissing)
            Result.set("note", MissingRateFileNote(Options, Report));
        return Result;
    }

    // The Beitragsübersicht of the member file in Mitglieder-Datei, as the
    // core computes it for the command line's --summary: the table's cells
    // and which columns hold numbers. Nothing where a check or a read fails;
    // OK then tells why.
    val ContributionSummary() {
        const TExportOptions Options = FModel->ExportOptions();
        const TShowMessageBox Quiet = [](const std::string&, const std::string&, TMessageBoxStyle) {
            return false;
        };
        std::optional<TSummary> Table;
        try {
            browserfiles::TSession Session;
            Session.MemberFile = Options.SourceFileName;
            const browserfiles::TSessionScope Scope(std::move(Session));
            Table = SummariseMemberFile(Options, Quiet);
        } catch (const EInOutError&) {
            return val::null();
        }
        if (!Table)
            return val::null();
        val Rows = val::array();
        for (const std::vector<std::string>& Cells : SummaryCells(*Table))
            Rows.call<void>("push", StringList(Cells));
        val Numbers = val::array();
        for (const bool Number : SummaryNumberColumns(*Table))
            Numbers.call<void>("push", Number);
        val Result = val::object();
        Result.set("member", Options.SourceFileName);
        Result.set("rows", Rows);
        Result.set("numbers", Numbers);
        // An .MGB's last row is the total.
        Result.set("total", Table->Format == mfMGB);
        return Result;
    }

private:
    static constexpr std::size_t PreviewMembers = 10;
    static constexpr std::uint64_t UnpaidPreviewBytes = 256 * 1024;

    // A message box on the page, with the desktop's buttons; the answer is
    // true for the first, Ja.
    static bool ShowOnPage(const std::string& Text, const std::string& Caption,
                           TMessageBoxStyle Style) {
        const char* Buttons = Style == TMessageBoxStyle::mbWarningYesNo ? "Ja\nNein" : "OK";
        return mgx_show_message(Text.c_str(), Caption.c_str(), static_cast<int>(Style), Buttons) !=
               0;
    }

    // A target the browser would save under another name than the page
    // reports, or not at all, is refused before anything is written, as
    // the core refuses a target by its name. An empty name the core's
    // checks tell of.
    static void RefuseUnsavableTarget(const std::string& Target) {
        if (Target.empty() || browserfiles::SavesUnderItsName(Target))
            return;
        EInOutError Refusal(EINVAL,
                            "Die Seite kann die Ziel-Datei \"" + Target +
                                "\" nicht unter diesem Namen speichern: Der Browser legt sie in "
                                "seinem Download-Ordner ab und braucht dafür einen einfachen "
                                "Dateinamen, ohne Ordner, ohne die Zeichen \\ / : * ? \" < > | und "
                                "ohne Punkt oder Leerzeichen am Anfang oder Ende; es wurde nichts "
                                "geschrieben");
        Refusal.NameFile(TFileRole::frTarget, Target);
        throw Refusal;
    }

    // The member file and its rate file, where chosen, as they were chosen:
    // a file changed, replaced or deleted since (one the browser no longer
    // reads to its end) fails the export before anything is written, with
    // the same message whichever file it is and whatever the engine, rather
    // than the desktop's message on unreadable rates and lines of fallbacks.
    static void RefuseChangedFiles(const TExportOptions& Options) {
        const std::optional<MemberFormat> Format = MemberFormatOfName(Options.SourceFileName);
        if (!Format)
            return;
        RefuseChangedFile(Options.SourceFileName, TFileRole::frMember);
        if (*Format == mfMGB)
            RefuseChangedFile(Options.RateFileName.empty()
                                  ? RateFileName(RateBaseName(Options.SourceFileName))
                                  : Options.RateFileName,
                              TFileRole::frRate);
    }
    static void RefuseChangedFile(const std::string& Name, TFileRole Role) {
        fsys::TFileInfo Info;
        if (fsys::PathStatus(Name, &Info) != 0 || Info.Size == 0)
            return;
        const TFileHandle File(fsys::Open(Name, fsys::TOpenMode::omRead));
        unsigned char Last = 0;
        if (File.IsOpen() && fsys::ReadAt(File.Handle(), &Last, 1, Info.Size - 1) == 1)
            return;
        EInOutError Changed(ESTALE);
        Changed.NameFile(Role, Name);
        throw Changed;
    }

    // The error report of a failed export. A chosen file that the browser
    // no longer reads (ESTALE, see BrowserFiles) was changed, replaced or
    // deleted since the user chose it: the page says so, and what helps.
    static void ShowFailure(const EInOutError& Failure) {
        if (Failure.ErrorCode() != ESTALE) {
            ShowErrorReport(Failure, ProgramPath, ShowOnPage);
            return;
        }
        const std::string File = Failure.FileName().empty()
                                     ? "Eine der gewählten Dateien"
                                     : "Die Datei \"" + Failure.FileName() + "\"";
        EInOutError Stale(ESTALE, File + " wurde verändert, ersetzt oder gelöscht, seit Sie sie "
                                         "ausgewählt haben, und lässt sich so nicht mehr lesen. "
                                         "Wählen Sie sie noch einmal aus");
        Stale.NameFile(Failure.Role(), Failure.FileName());
        ShowErrorReport(Stale, ProgramPath, ShowOnPage);
    }

    // A fresh window, as at the program's start.
    void Start() {
        auto Dialog = std::make_unique<TChosenMemberFile>();
        FDialog = Dialog.get();
        FModel = std::make_unique<TMainformModel>(ShowOnPage, std::move(Dialog), ProgramPath);
        FWorkbook = false;
        FUnpaid = false;
        FTextExtension.reset();
    }

    // A name typed into Ziel-Datei: the box shows whether it names a workbook.
    void TypeTarget(std::string Name) {
        if (Name == FModel->Edit2)
            return;
        FModel->Edit2 = std::move(Name);
        FWorkbook = NamesWorkbook(FModel->Edit2);
        FTextExtension.reset();
    }

    // The box ticked or cleared: the target's extension follows. Ticking
    // keeps the text name's extension, which clearing gives back (the
    // proposal's ".TXT" for a name that was typed as a workbook). Without a
    // name the choice waits for the next proposal.
    void TickWorkbook(bool Tick) {
        if (Tick == FWorkbook)
            return;
        FWorkbook = Tick;
        std::string& Target = FModel->Edit2;
        if (Target.empty())
            return;
        if (Tick && !NamesWorkbook(Target)) {
            const std::size_t Start = ExtensionStart(Target);
            FTextExtension = Target.substr(Start);
            Target = Target.substr(0, Start) + std::string(WorkbookExtension);
        } else if (!Tick && NamesWorkbook(Target)) {
            Target = Target.substr(0, Target.size() - WorkbookExtension.size()) +
                     FTextExtension.value_or(ProposedTargetName(""));
            FTextExtension.reset();
        }
    }

    TChosenMemberFile* FDialog = nullptr; // owned by the model
    std::unique_ptr<TMainformModel> FModel;
    // The workbook box, which agrees with the name in Edit2 whenever it is
    // not empty, and the extension the name had before the box was ticked.
    bool FWorkbook = false;
    bool FUnpaid = false; // the page's box: only the members who have not paid
    std::optional<std::string> FTextExtension;
};

} // namespace

EMSCRIPTEN_BINDINGS(mitgliederexport) {
    emscripten::class_<TWebForm>("WebForm")
        .constructor<>()
        .class_function("design", &TWebForm::Design)
        .class_function("pageTexts", &TWebForm::PageTexts)
        .class_function("chooseFiles", &TWebForm::ChooseFiles)
        .function("state", &TWebForm::State)
        .function("edit", &TWebForm::Edit)
        .function("browse", &TWebForm::Browse)
        .function("reset", &TWebForm::Reset)
        .function("exportFile", &TWebForm::Export)
        .function("preview", &TWebForm::Preview)
        .function("summary", &TWebForm::ContributionSummary);
}
