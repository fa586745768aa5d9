// The message box of the window program: modal for the whole application,
// with the German button texts a German user expects.
#pragma once

#include "MessageBox.h"

#include <QMessageBox>
#include <memory>
#include <string>

// The box as QtShowMessageBox shows it, built but not shown.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& Text, const std::string& Caption,
                                            TMessageBoxStyle Style);

// Shows the box and waits for the answer: true when "Ja" was pressed.
bool QtShowMessageBox(const std::string& Text, const std::string& Caption, TMessageBoxStyle Style);
