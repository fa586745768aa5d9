#include "Application.h"

#include "ErrorReport.h"

#include <QLibraryInfo>
#include <QLocale>
#include <utility>

TApplication::TApplication(int& argc, char** argv, TShowMessageBox ShowMessageBox)
    : QApplication(argc, argv), FShowMessageBox(std::move(ShowMessageBox)),
      FProgramPath(argc > 0 ? argv[0] : ""), FTitle(ProgramTitle(FProgramPath)) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (FQtTexts.load(QStringLiteral("qtbase_de"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTexts);
}

void TApplication::ShowException(const std::exception& E) const {
    ShowErrorReport(E, FProgramPath, FShowMessageBox);
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    // The last line of defence: the main window's buttons report their own
    // failures (TMainformModel::Click), since Qt's frames between here and a
    // handler are not meant to be unwound by an exception.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& E) {
        ShowException(E);
        return true;
    }
}
