// Writes the program's icon as PNG files for the desktop entry:
// mgx-make-icon FOLDER gives FOLDER/SIZExSIZE/mitgliederexport.png.
#include "Glyphs.h"

#include <QDir>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: mgx-make-icon ORDNER\n");
        return 64;
    }
    for (int Size : {16, 32, 48, 64, 128, 256}) {
        const QString Folder =
            QStringLiteral("%1/%2x%2").arg(QString::fromLocal8Bit(argv[1])).arg(Size);
        if (!QDir().mkpath(Folder) ||
            !ProgramIconImage(Size).save(Folder + QStringLiteral("/mitgliederexport.png"))) {
            std::fprintf(stderr, "mgx-make-icon: %s nicht geschrieben\n", qPrintable(Folder));
            return 1;
        }
    }
    return 0;
}
