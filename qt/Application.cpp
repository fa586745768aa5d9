#include "Application.h"

#include "ErrorReport.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <utility>

TApplication::TApplication(int& argc, char** argv, TShowMessageBox ShowMessageBox)
    : QApplication(argc, argv), FShowMessageBox(std::move(ShowMessageBox)),
      FProgramPath(argc > 0 ? argv[0] : ""), FTitle(ProgramTitle(FProgramPath)) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The desktop entry's name: Wayland compositors know the window by it
    // (its app_id), X11 desktops match it to the menu entry and icon.
    setDesktopFileName(QStringLiteral("mitgliederexport"));
    // The program reads and stores no settings, yet Qt's file dialog keeps
    // its folder history, sidebar and view in the settings of "QtProject"
    // (~/.config/QtProject.conf) and reads them back. Their folder is one
    // that cannot hold a file, so nothing is read and writing fails quietly.
    for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope Scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(Format, Scope, QStringLiteral("/dev/null"));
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
