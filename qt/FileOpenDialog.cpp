#include "FileOpenDialog.h"

#include "EditText.h"
#include "MainformDesign.h"

namespace {

// "*.MGL" becomes "*.[Mm][Gg][Ll]": Qt's patterns tell letter case apart on
// a file system that does.
QString AnyCase(const QString& Pattern) {
    QString Out;
    for (const QChar C : Pattern)
        if (C.isLetter() && C.toUpper() != C.toLower()) {
            Out += u'[';
            Out += C.toUpper();
            Out += C.toLower();
            Out += u']';
        } else {
            Out += C;
        }
    return Out;
}

} // namespace

QString MemberFileFilter() {
    QStringList Patterns;
    for (const QString& Pattern :
         QString::fromUtf8(OpenDialog1Design.FilterPattern).split(u';', Qt::SkipEmptyParts))
        Patterns << AnyCase(Pattern);
    return QString::fromUtf8(OpenDialog1Design.FilterName) + QStringLiteral(" (") +
           Patterns.join(u' ') + QLatin1Char(')');
}

std::unique_ptr<QFileDialog> TFileOpenDialog::MakeDialog() const {
    auto Dialog = std::make_unique<QFileDialog>(FParent);
    Dialog->setWindowTitle(QStringLiteral("Öffnen"));
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's dialog has no read-only box to hide, and a file that must exist
    // lies in a folder that does.
    Dialog->setFileMode(OpenDialog1Design.FileMustExist ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    // The bracketed patterns are for the matcher, not for the reader: the
    // list shows only "Mitglieder-Dateien".
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    Dialog->setNameFilter(MemberFileFilter());
    Dialog->setDefaultSuffix(QString::fromUtf8(OpenDialog1Design.DefaultExt));
    Dialog->setSizeGripEnabled(OpenDialog1Design.EnableSizing);
    if (!FileName().empty())
        Dialog->selectFile(QString::fromStdU16String(EditText(FileName())));
    return Dialog;
}

bool TFileOpenDialog::Execute() {
    const auto Dialog = MakeDialog();
    if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty())
        return false;
    SetFileName(ModelText(Dialog->selectedFiles().constFirst().toStdU16String()));
    return true;
}
