// mitgliederexport [MEMBER_FILE]: the window of the export.
#include "Application.h"
#include "QtMessageBox.h"
#include "UMainform.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    TApplication Application(argc, argv, QtShowMessageBox);
    int Result = 0;
    {
        TMainform Mainform;
        // The file manager's "open with" and the menu entry's %f: one member
        // file, as its bytes (Qt's own list of the arguments would turn a
        // byte that is no UTF-8 into another name). Qt has taken its own
        // options out of argv by now.
        if (argc > 1)
            Mainform.OpenFile(argv[1]);
        Mainform.show();
        Result = Application.exec();
    }
    // Qt's Wayland client (6.4) can hang for good while it takes down its
    // connection, joining its event thread, now and then after a close
    // request from the compositor. The window is gone and every file of the
    // export closed, so the program ends here without that teardown.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(Result);
    }
    return Result;
}
