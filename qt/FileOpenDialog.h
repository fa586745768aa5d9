// OpenDialog1 of the main window in Qt: asks for an existing member file.
#pragma once

#include "OpenDialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class TFileOpenDialog final : public TOpenDialog {
public:
    // The dialog is modal over Parent.
    explicit TFileOpenDialog(QWidget* Parent = nullptr) : FParent(Parent) {}

    bool Execute() override;

    // The dialog as Execute shows it, built but not shown.
    std::unique_ptr<QFileDialog> MakeDialog() const;

private:
    QPointer<QWidget> FParent;
};

// The one filter: member files of either extension in any letter case, since
// files copied from Windows come as MITGLIED.MGB as often as mitglied.mgb.
QString MemberFileFilter();
