#include "MainformModel.h"

#include "ErrorReport.h"
#include "SplitRowsWarning.h"
#include "TargetFolder.h"

#include <exception>
#include <filesystem>
#include <system_error>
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
    Options.TargetFileName = TargetBesideMemberFile(Edit1, Edit2);
    // As typed: the export decides what it can write between the columns.
    Options.Separator = Edit3;
    Options.WithFieldNames = RadioButton1();
    Options.WithPaid = CheckBox1;
    Options.WithRateName = CheckBox2;
    Options.WithRateAmount = CheckBox3;
    return Options;
}

namespace {

// UTF-8 both ways, also where the platform's narrow strings are not.
std::string FullName(const std::string& FileName) {
    namespace fs = std::filesystem;
    const fs::path Given(std::u8string(FileName.begin(), FileName.end()));
    std::error_code Failed;
    const fs::path Full = fs::absolute(Given, Failed);
    if (Failed)
        return FileName;
#if defined(_WIN32)
    // Windows reads ".." as the folder before it in the name.
    const fs::path Normal = Full.lexically_normal();
#else
    // Here ".." after a link leads to the folder above the link's target,
    // not back to the folder the name shows: only "." parts go.
    fs::path Normal;
    for (const fs::path& Part : Full)
        if (!Part.empty() && Part != ".")
            Normal /= Part;
#endif
    const std::u8string Shown = Normal.u8string();
    return {Shown.begin(), Shown.end()};
}

} // namespace

void TMainformModel::Propose(const std::string& MemberFile) {
    Edit1 = MemberFile;
    Edit2 = ProposedTargetName(Edit1);
    OpenDialog1->SetFileName(Edit1);
}

void TMainformModel::OpenFile(const std::string& FileName) {
    if (!FileName.empty())
        Propose(FullName(FileName));
}

void TMainformModel::Button1Click() {
    // The dialog answers with the file's full name already.
    if (OpenDialog1->Execute())
        Propose(OpenDialog1->FileName());
}

TWindowAfter TMainformModel::BitBtn1Click() {
    TExportReport Report;
    if (ExportMemberFile(ExportOptions(), FShowMessageBox, &Report) != TExportOutcome::eoCompleted)
        return TWindowAfter::waStaysOpen;
    if (Report.MembersMisread == 0)
        return TWindowAfter::waCloses;
    // Lines a spreadsheet will split: the window stays as it was, so the
    // treasurer can take the separator the warning names and export again.
    FShowMessageBox(SplitRowsWarning(Report, Edit3), SplitRowsCaption, TMessageBoxStyle::mbWarning);
    return TWindowAfter::waStaysOpen;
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
    } catch (const EInOutError& Failure) {
        // The window has no standard output: every target has its name.
        const TErrorReport Report = ErrorReportFor(NamingTheFile(Failure, false), FProgramPath);
        FShowMessageBox(Report.Text, Report.Caption, TMessageBoxStyle::mbError);
        return TWindowAfter::waStaysOpen;
    } catch (const std::exception& Failure) {
        ShowErrorReport(Failure, FProgramPath, FShowMessageBox);
        return TWindowAfter::waStaysOpen;
    }
}
