#include "Signals.h"

#include <csignal>
#include <initializer_list>

#if defined(_WIN32)
#include <io.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>
#endif

namespace {

// All a signal handler may safely touch. The export reads it at every
// record boundary through TExportOptions::CancelRequested.
volatile std::sig_atomic_t ReceivedSignal = 0;

extern "C" void OnStopSignal(int Signal) {
    if (ReceivedSignal == 0)
        ReceivedSignal = Signal;
}

} // namespace

void CatchStopSignals() {
#if defined(_WIN32)
    // Windows has no SIGHUP and no SIGPIPE; a console's Ctrl+C and Ctrl+Break
    // arrive as SIGINT and SIGBREAK.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGBREAK, OnStopSignal);
#else
    struct sigaction Action {};
    Action.sa_handler = OnStopSignal;
    sigemptyset(&Action.sa_mask);
    // No SA_RESTART: a write blocked on a full pipe, or the overwrite
    // question waiting for an answer, must return so the export can stop.
    Action.sa_flags = 0;
    // SIGQUIT (Ctrl+\) stops like Ctrl+C: a core dump of an export helps
    // nobody, and would tear its last line.
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(Signal, &Action, nullptr);
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGPIPE, &Ignore, nullptr);
#endif
}

int StopSignal() noexcept {
    return ReceivedSignal;
}

bool WaitForTypedLine() {
#if defined(_WIN32)
    // A console's Ctrl+C ends the read itself.
    return true;
#else
    // The stop signals stay blocked between the look at the flag and the
    // wait, and pselect lets them in only while it waits: one that came in
    // between is pending then and ends the wait at once.
    sigset_t Stops, Before;
    sigemptyset(&Stops);
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&Stops, Signal);
    sigprocmask(SIG_BLOCK, &Stops, &Before);
    int Ready = 0;
    while (ReceivedSignal == 0 && Ready <= 0) {
        fd_set Input;
        FD_ZERO(&Input);
        FD_SET(STDIN_FILENO, &Input);
        Ready = pselect(STDIN_FILENO + 1, &Input, nullptr, nullptr, nullptr, &Before);
        if (Ready < 0 && errno != EINTR)
            break;
    }
    sigprocmask(SIG_SETMASK, &Before, nullptr);
    return ReceivedSignal == 0 && Ready > 0;
#endif
}

const char* StopSignalName(int Signal) noexcept {
    switch (Signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#if defined(_WIN32)
    case SIGBREAK:
        return "SIGBREAK";
#else
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
#endif
    default:
        return "";
    }
}

TStandardOutput StandardOutputState() noexcept {
#if defined(_WIN32)
    const bool Open = _get_osfhandle(1) != -1 && _get_osfhandle(1) != -2;
    return Open ? TStandardOutput::soWritable : TStandardOutput::soClosed;
#else
    const int Flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (Flags == -1)
        return errno == EBADF ? TStandardOutput::soClosed : TStandardOutput::soWritable;
    return (Flags & O_ACCMODE) == O_RDONLY ? TStandardOutput::soReadOnly
                                           : TStandardOutput::soWritable;
#endif
}
