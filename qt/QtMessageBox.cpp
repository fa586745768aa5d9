#include "QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& Text, const std::string& Caption,
                                            TMessageBoxStyle Style) {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    switch (Style) {
    case TMessageBoxStyle::mbOK:
        break;
    case TMessageBoxStyle::mbWarning:
        Icon = QMessageBox::Warning;
        break;
    case TMessageBoxStyle::mbWarningYesNo:
        Icon = QMessageBox::Warning;
        Buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case TMessageBoxStyle::mbError:
        Icon = QMessageBox::Critical;
        break;
    }
    // The box belongs to the application, not to a window: it stays in front
    // of the window that is active and blocks every window while it is up.
    auto Box = std::make_unique<QMessageBox>(Icon, QString::fromStdString(Caption),
                                             QString::fromStdString(Text), Buttons,
                                             QApplication::activeWindow());
    Box->setWindowModality(Qt::ApplicationModal);
    // The text can be selected and copied (Shift+Tab, Ctrl+A, Ctrl+C), so a
    // treasurer can pass a message on as it stands; Qt does that only on
    // Windows by itself.
    Box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without a translation installed Qt would say "Yes" and "No".
    if (QAbstractButton* Ok = Box->button(QMessageBox::Ok))
        Ok->setText(QStringLiteral("OK"));
    if (QAbstractButton* Yes = Box->button(QMessageBox::Yes))
        Yes->setText(QStringLiteral("Ja"));
    if (QAbstractButton* No = Box->button(QMessageBox::No))
        No->setText(QStringLiteral("Nein"));
    Box->setDefaultButton(Style == TMessageBoxStyle::mbWarningYesNo ? QMessageBox::Yes
                                                                    : QMessageBox::Ok);
    Box->setEscapeButton(Style == TMessageBoxStyle::mbWarningYesNo ? QMessageBox::No
                                                                   : QMessageBox::Ok);
    return Box;
}

bool QtShowMessageBox(const std::string& Text, const std::string& Caption, TMessageBoxStyle Style) {
    const auto Box = MakeMessageBox(Text, Caption, Style);
    return Box->exec() == QMessageBox::Yes;
}
