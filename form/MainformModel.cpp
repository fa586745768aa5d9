#include "MainformModel.h"

#include "ErrorReport.h"

#include <exception>
#include <utility>

TMainformModel::TMainformModel(TShowMessageBox ShowMessageBox,
                               std::unique_ptr<TOpenDialog> OpenDialog, std::string ProgramPath)
    : OpenDialog1(std::move(OpenDialog)), FShowMessageBox(std::move(ShowMessageBox)),
      FProgramPath(std::move(ProgramPath)) {}

void TMainformModel::Select(TControlId RadioButton) noexcept {
    if (RadioButton == TControlId::ciRadioButton1)
        FRadioButton1 = true;
    else if (RadioButton == TControlId::ciRadioButton2)
        FRadioButton1 = false;
}

TExportOptions TMainformModel::ExportOptions() const {
    TExportOptions Options;
    Options.SourceFileName = Edit1;
    Options.TargetFileName = Edit2;
    // As typed: the export decides what it can write between the columns.
    Options.Separator = Edit3;
    Options.WithFieldNames = RadioButton1();
    Options.WithPaid = CheckBox1;
    Options.WithRateName = CheckBox2;
    Options.WithRateAmount = CheckBox3;
    return Options;
}

void TMainformModel::Button1Click() {
    if (!OpenDialog1->Execute())
        return;
    Edit1 = OpenDialog1->FileName();
    Edit2 = Edit1 + ".TXT";
}

TWindowAfter TMainformModel::BitBtn1Click() {
    return ExportMemberFile(ExportOptions(), FShowMessageBox) == TExportOutcome::eoCompleted
               ? TWindowAfter::waCloses
               : TWindowAfter::waStaysOpen;
}

TWindowAfter TMainformModel::BitBtn2Click() {
    return TWindowAfter::waCloses;
}

TWindowAfter TMainformModel::Click(TControlId Button) {
    try {
        switch (Button) {
        case TControlId::ciButton1:
            Button1Click();
            return TWindowAfter::waStaysOpen;
        case TControlId::ciBitBtn1:
            return BitBtn1Click();
        case TControlId::ciBitBtn2:
            return BitBtn2Click();
        default:
            return TWindowAfter::waStaysOpen;
        }
    } catch (const std::exception& Failure) {
        ShowErrorReport(Failure, FProgramPath, FShowMessageBox);
        return TWindowAfter::waStaysOpen;
    }
}
