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

QFont ScalingFont(qreal LogicalDpi) {
    QFont Font(QStringLiteral("Liberation Sans"));
    Font.setPixelSize(
        qRound(FormFontDesign.CharHeight * LogicalDpi / MainformDesign.PixelsPerInch));
    return Font;
}

} // namespace

QFont FormFont() {
    const QString Family = QString::fromUtf8(FormFontDesign.Name);
    if (HasFormFamily(Family))
        return QFont(Family, FormFontDesign.PointSize);
    return ScalingFont(MainformDesign.PixelsPerInch);
}

bool IsDesignScreen(qreal DevicePixelRatio, qreal LogicalDpi) {
    return qFuzzyCompare(DevicePixelRatio, 1.0) &&
           qFuzzyCompare(LogicalDpi, qreal(MainformDesign.PixelsPerInch));
}

QFont FormFont(qreal DevicePixelRatio, qreal LogicalDpi) {
    return IsDesignScreen(DevicePixelRatio, LogicalDpi) ? FormFont() : ScalingFont(LogicalDpi);
}

QFont Button1Font() {
    return QFont(QString::fromUtf8(Button1FontDesign.Name), Button1FontDesign.PointSize);
}
