// mitgliederexport: the window of the export.
#include "Application.h"
#include "QtMessageBox.h"
#include "UMainform.h"

int main(int argc, char** argv) {
    TApplication Application(argc, argv, QtShowMessageBox);
    TMainform Mainform;
    Mainform.show();
    return Application.exec();
}
