// What the command-line tool asks of its process: signals that stop an
// export, and standard output that may be closed or a pipe whose reader left.
#pragma once

// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT (where the system has them) so
// that an export stops at a record boundary and keeps its whole lines instead
// of dying in the middle of one; an interrupted wait returns at once. Ignores
// SIGPIPE, so a reader that goes away is a write failure with a message.
void CatchStopSignals();

// The number of the first stop signal received, or 0.
int StopSignal() noexcept;

// Waits until standard input has a line to read; false when a stop signal
// came, also one that came just before the wait began, which a plain read
// would miss and then wait for ever.
bool WaitForTypedLine();

// "SIGTERM" and so on, for the message; empty for any other.
const char* StopSignalName(int Signal) noexcept;

// Whether descriptor 1 can take text: a closed one must not be mistaken for
// the first file the export opens, and one opened for reading only (- 1<FILE)
// is told apart from it. Windows tells only open from closed.
enum class TStandardOutput { soWritable, soClosed, soReadOnly };
TStandardOutput StandardOutputState() noexcept;
