#include "InOutError.h"

#include <cerrno>

EInOutError::EInOutError(int ErrorCode) : EInOutError(ErrorCode, InOutErrorText(ErrorCode)) {}

EInOutError::EInOutError(int ErrorCode, const std::string& Text)
    : std::runtime_error(Text), FErrorCode(ErrorCode) {}

std::string InOutErrorText(int ErrorCode) {
    switch (ErrorCode) {
    case ioReadBeyondEnd:
        return "Lesen über das Dateiende hinaus";
    case ENOENT:
        return "Datei nicht gefunden";
    case ENOTDIR:
        return "Pfad nicht gefunden";
    case EINVAL:
    case ENAMETOOLONG:
        return "Ungültiger Dateiname";
    case EMFILE:
    case ENFILE:
        return "Zu viele offene Dateien";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case EROFS:
        return "Zugriff verweigert: Der Datenträger ist schreibgeschützt";
    case ENOSPC:
        return "Der Datenträger ist voll";
#ifdef EDQUOT // not on Windows, where a full quota reads as a full disk
    case EDQUOT:
        return "Der Speicherplatz (Kontingent) ist erschöpft";
#endif
    case EISDIR:
        return "Der Name bezeichnet einen Ordner, keine Datei";
    case EBUSY:
    case ETXTBSY:
        return "Freigabeverletzung: Die Datei wird bereits verwendet";
    case EIO:
        return "Ein-/Ausgabefehler des Datenträgers";
    case EFBIG:
        return "Die Datei ist zu groß";
    case ELOOP:
        return "Zu viele symbolische Verknüpfungen im Dateinamen";
    default:
        if (ErrorCode >= ioWin32ErrorBase)
            return "Windows-Fehler " + std::to_string(ErrorCode - ioWin32ErrorBase);
        return "E/A-Fehler " + std::to_string(ErrorCode);
    }
}

void RaiseLastError() {
    throw EInOutError(errno);
}
