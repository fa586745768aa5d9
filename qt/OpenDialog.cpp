/*
 * Builds a fresh file dialog for each Execute and carries the chosen name from one run to the next
 * in the base class's FileName.
 */
#include "OpenDialog.h"

QString MemberFileFilter() {
    return QStringLiteral("Mitglieder-Dateien (*.[Mm][Gg][Ll] *.[Mm][Gg][Bb])");
}

std::unique_ptr<QFileDialog> TFileOpenDialog::MakeDialog(QWidget* Parent) const {
    auto Dialog = std::make_unique<QFileDialog>(Parent);
    Dialog->setWindowTitle(QStringLiteral("Öffnen"));
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    Dialog->setFileMode(QFileDialog::ExistingFile);
    // The bracketed patterns are for the matcher, not for the reader: the
    // list shows only "Mitglieder-Dateien".
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    Dialog->setNameFilter(MemberFileFilter());
    // A name typed without an extension gets this one, so MITGLIED becomes MITGLIED.MGL.
    Dialog->setDefaultSuffix(QStringLiteral("MGL"));
    Dialog->setSizeGripEnabled(true);
    if (!FileName().isEmpty())
        Dialog->selectFile(FileName());
    return Dialog;
}

bool TFileOpenDialog::Execute(QWidget* Parent) {
    const auto Dialog = MakeDialog(Parent);
    // Cancelling leaves FileName as it was. The check for an empty list must come before
    // constFirst, which needs at least one element.
    if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty())
        return false;
    SetFileName(Dialog->selectedFiles().constFirst());
    return true;
}
