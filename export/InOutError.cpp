/*
 * Turns the error codes left by the file services into exceptions with a German text.
 * RaiseLastError takes the code from errno, and the one-argument constructor looks up its text
 * through InOutErrorText. Code that catches the exception on its way out can then add the file
 * concerned with NameFile, which leaves the text as it was.
 */
#include "InOutError.h"

#include <cerrno>
#include <cstring>
#if !defined(_WIN32)
#include <locale.h>
#endif

EInOutError::EInOutError(int ErrorCode) : EInOutError(ErrorCode, InOutErrorText(ErrorCode)) {}

EInOutError::EInOutError(int ErrorCode, const std::string& Text)
    : std::runtime_error(Text), FErrorCode(ErrorCode) {}

void EInOutError::NameFile(TFileRole Role, const std::string& FileName) {
    // The first role given stays, so a handler further out cannot replace the file named closer to
    // the failure. Naming with frNone does not count as a first.
    if (FRole != TFileRole::frNone)
        return;
    FRole = Role;
    FFileName = FileName;
}

namespace {

// The system's own words for a code, in English whatever the user's locale,
// in parentheses; nothing for a code the system does not know either.
std::string SystemDescription(int ErrorCode) {
    std::string Text;
#if defined(_WIN32)
    Text = std::strerror(ErrorCode);
#else
    // If no "C" locale can be had, Text stays empty and the report makes do with the number. The
    // words are copied into Text before freelocale, as they may belong to the locale.
    if (const locale_t C = newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
        Text = strerror_l(ErrorCode, C);
        freelocale(C);
    }
#endif
    // Such a text would only repeat the number that the caller already prints.
    if (Text.empty() || Text.rfind("Unknown error", 0) == 0)
        return "";
    return " (" + Text + ")";
}

} // namespace

std::string InOutErrorText(int ErrorCode) {
    // Labels must differ in value to compile, so ioReadBeyondEnd has to stay apart from the errno
    // codes listed here.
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
    case EPIPE:
        return "Die Pipe wurde vom Leser geschlossen";
    case EBADF:
        return "Die Datei ist nicht (mehr) geöffnet";
    case EINTR:
        return "Der Vorgang wurde unterbrochen";
    case EAGAIN:
        return "Die Datei nimmt vorübergehend nichts an";
    case ENXIO:
        return "Das Gerät oder der Leser am anderen Ende fehlt";
    case EEXIST:
        return "Die Datei existiert bereits";
    case ENODEV:
        return "Das Gerät unterstützt diesen Zugriff nicht";
    case ESPIPE:
        return "Die Datei erlaubt keinen Zugriff an beliebiger Stelle";
    case ENOMEM:
        return "Nicht genug Arbeitsspeicher";
#if defined(ESTALE)
    case ESTALE:
        return "Die Datei auf dem Netzlaufwerk ist nicht mehr gültig";
#endif
    case ETIMEDOUT:
        return "Zeitüberschreitung beim Zugriff auf die Datei";
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
        return "Die Verbindung zum Netzlaufwerk ist abgebrochen";
    case EOVERFLOW:
        return "Die Datei ist zu groß für diesen Zugriff";
    default:
        // Undoes the offset ErrnoOf adds to unmapped Windows codes: ioWin32ErrorBase + 50 reads
        // "Windows-Fehler 50".
        if (ErrorCode >= ioWin32ErrorBase)
            return "Windows-Fehler " + std::to_string(ErrorCode - ioWin32ErrorBase);
        // On Linux, 71 gives "E/A-Fehler 71 (Protocol error)".
        return "E/A-Fehler " + std::to_string(ErrorCode) + SystemDescription(ErrorCode);
    }
}

// Call it directly after the failed call, before anything else can change errno.
void RaiseLastError() {
    throw EInOutError(errno);
}
