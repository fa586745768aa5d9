// The main window's behaviour without a toolkit: what each control holds and
// what the buttons do. A window is a view over it: it shows these fields in
// its controls, writes the user's edits back, and calls Click for a button.
#pragma once

#include "MainformDesign.h"
#include "MessageBox.h"
#include "OpenDialog.h"
#include "TextExport.h"

#include <memory>
#include <string>

// What a button leaves behind: closing the main window ends the program.
enum class TWindowAfter { waStaysOpen, waCloses };

class TMainformModel {
public:
    // ShowMessageBox answers the export and shows the error report, whose
    // caption comes from ProgramPath (the program file as started).
    TMainformModel(TShowMessageBox ShowMessageBox, std::unique_ptr<TOpenDialog> OpenDialog,
                   std::string ProgramPath);

    // What the controls hold, UTF-8, in their states at start.
    std::string Edit1;       // the member file
    std::string Edit2;       // the text file to write
    std::string Edit3 = ";"; // the separator as typed
    bool CheckBox1 = false;  // the "Bezahlt" column
    bool CheckBox2 = false;  // the rate's label
    bool CheckBox3 = false;  // the rate's amount
    std::unique_ptr<TOpenDialog> OpenDialog1;

    // RadioButton1 (a first line of field names) and RadioButton2 are one
    // group: exactly one is selected, at start RadioButton2.
    bool RadioButton1() const noexcept { return FRadioButton1; }
    bool RadioButton2() const noexcept { return !FRadioButton1; }
    // Selects ciRadioButton1 or ciRadioButton2; other controls are ignored.
    void Select(TControlId RadioButton) noexcept;

    // The options OK exports with, each taken from its control; a target
    // typed without a folder goes beside the member file (TargetFolder.h).
    TExportOptions ExportOptions() const;

    // A member file named from outside the window (the command line, a file
    // dropped on it) or chosen in OpenDialog1: its full name goes to Edit1,
    // that name with ".TXT" to Edit2, and the dialog offers it next time. A
    // relative name counts from the current folder.
    void OpenFile(const std::string& FileName);

    // The event handlers. A failure they raise goes to the caller.
    // Browse: a confirmed member file is opened as OpenFile does.
    void Button1Click();
    // OK: exports; only a completed export closes the window, a stop at a
    // check or a failure leaves every field as it was. So does a completed
    // export whose lines a spreadsheet will split, after a warning.
    TWindowAfter BitBtn1Click();
    // Abbrechen.
    TWindowAfter BitBtn2Click();

    // What a view calls when the user presses Button1, BitBtn1 or BitBtn2:
    // runs the button's handler where the window's events are dispatched, so
    // a failure it raises becomes the application's error report and the
    // window stays open.
    TWindowAfter Click(TControlId Button);

private:
    // Edit1 gets the member file, Edit2 its name with ".TXT", and the dialog
    // offers it next time.
    void Propose(const std::string& MemberFile);

    TShowMessageBox FShowMessageBox;
    std::string FProgramPath;
    bool FRadioButton1 = false;
};
