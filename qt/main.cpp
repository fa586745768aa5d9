// mitgliederexport [MEMBER_FILE]: the window of the export.
#include "Application.h"
#include "QtMessageBox.h"
#include "UMainform.h"

int main(int argc, char** argv) {
    TApplication Application(argc, argv, QtShowMessageBox);
    TMainform Mainform;
    // The file manager's "open with" and the menu entry's %f: one member file.
    if (const QStringList Arguments = Application.arguments(); Arguments.size() > 1)
        Mainform.OpenFile(Arguments.at(1));
    Mainform.show();
    return Application.exec();
}
