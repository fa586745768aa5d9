// OpenDialog1 of the main window: asks for an existing member file. The
// window talks to it through TOpenDialog, so a test can answer in its place.
#pragma once

#include <QFileDialog>
#include <QString>
#include <memory>

class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;

    // Shows the dialog; true when the user confirmed a file, whose full name
    // FileName then gives. FileName is offered again on the next Execute.
    virtual bool Execute(QWidget* Parent) = 0;

    const QString& FileName() const noexcept { return FFileName; }
    void SetFileName(const QString& FileName) { FFileName = FileName; }

private:
    QString FFileName;
};

// The real dialog.
class TFileOpenDialog final : public TOpenDialog {
public:
    bool Execute(QWidget* Parent) override;

    // The dialog as Execute shows it, built but not shown.
    std::unique_ptr<QFileDialog> MakeDialog(QWidget* Parent) const;
};

// The one filter: member files of either extension in any letter case, since
// files copied from Windows come as MITGLIED.MGB as often as mitglied.mgb.
QString MemberFileFilter();
