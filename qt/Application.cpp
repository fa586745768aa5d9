#include "Application.h"

#include "ErrorReport.h"
#include "InOutError.h"
#include "QtMessageBox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <utility>

TApplication::TApplication(int& argc, char** argv, TShowMessageBox ShowMessageBox)
    : QApplication(argc, argv), FShowMessageBox(std::move(ShowMessageBox)),
      FTitle(ProgramTitle(argc > 0 ? argv[0] : "")) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (FQtTexts.load(QStringLiteral("qtbase_de"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTexts);
}

void TApplication::ShowException(const std::exception& E) const {
    FShowMessageBox(WithFullStop(E.what()), FTitle, TMessageBoxStyle::mbError);
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    // The last line of defence: the window's handlers report their own
    // failures (see ReportHandlerFailure), since Qt's frames between here and
    // a handler are not meant to be unwound by an exception.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& E) {
        ShowException(E);
        return true;
    }
}

void ReportHandlerFailure(const std::exception& E) {
    if (const auto* App = qobject_cast<TApplication*>(QCoreApplication::instance())) {
        App->ShowException(E);
        return;
    }
    const QStringList Arguments = QCoreApplication::arguments();
    QtShowMessageBox(WithFullStop(E.what()),
                     ProgramTitle(Arguments.isEmpty() ? std::string() : Arguments[0].toStdString()),
                     TMessageBoxStyle::mbError);
}
