// The application object: runs the event loop and reports a failure that
// escapes an event handler, after which the program goes on.
#pragma once

#include "MessageBox.h"

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <string>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv, TShowMessageBox ShowMessageBox);

    // The error report: the failure's text with a full stop where one is
    // missing, the program's title as caption, an error icon and OK.
    void ShowException(const std::exception& E) const;

    // Caption of the error report, from the program file's name.
    const std::string& Title() const noexcept { return FTitle; }

    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    // Qt's own texts (the file dialog's buttons and labels) in German, as
    // every text of the program, whatever the user's locale.
    QTranslator FQtTexts;
    TShowMessageBox FShowMessageBox;
    std::string FProgramPath;
    std::string FTitle;
};
