// SIGINT and SIGTERM close the station the way its close box does: the
// document saves changed settings, stops the reader and closes the port, and
// the program ends with 0. The handler only writes a byte into a pipe and
// asks a running image transfer to stop; the event loop reads the pipe and
// does the closing, so no log line is cut short.
#pragma once


class QWidget;

namespace nobrel::app {

// Call once in main(), before the QApplication exists; the pipe is watched
// from the moment it does. A signal that comes during a modal dialog or box
// cancels it first; a running image transfer ends at its next block cycle,
// and the close waits for it.
void CloseOnSignals();

// For a run without the station (nobrel --view): a signal closes this window
// as its close box does, and the program ends when it has closed.
void CloseWindowOnSignals(QWidget& window);

} // namespace nobrel::app
