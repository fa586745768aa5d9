#include "FormFonts.h"

#include "MainformDesign.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace {

// Debian's fonts-wine has a bitmap "MS Sans Serif" with the metrics of the
// Windows font, but installs it outside fontconfig's folders.
constexpr const char* WineSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

bool HasFormFamily(const QString& Family) {
    if (QFontDatabase::families().contains(Family))
        return true;
    const int Id = QFontDatabase::addApplicationFont(QString::fromLatin1(WineSansSerif));
    return Id >= 0 && QFontDatabase::applicationFontFamilies(Id).contains(Family);
}

} // namespace

QFont FormFont() {
    const QString Family = QString::fromUtf8(FormFontDesign.Name);
    if (HasFormFamily(Family))
        return QFont(Family, FormFontDesign.PointSize);
    QFont Font(QStringLiteral("Liberation Sans"));
    Font.setPixelSize(FormFontDesign.CharHeight);
    return Font;
}

QFont Button1Font() {
    return QFont(QString::fromUtf8(Button1FontDesign.Name), Button1FontDesign.PointSize);
}
