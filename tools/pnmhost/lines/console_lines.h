// tools/pnmhost/lines/ writes what pnmhost says: the console lines on standard output and
// error, the JSON text, printable names, the progress bar, the texts of refusals and depths, the
// exit statuses. It stands on the header reading and the system layer only.
//
// Every line pnmhost prints goes out here, on standard output or standard error, written whole
// and checked. A write the system refuses (a full disk, a reader that went away, a descriptor
// open for reading only) is remembered, and finishConsole turns it into the line
// "pnmhost: write error: No space left on device" and status 1, as ls does: a result that never
// reached its reader is no success.
// Both streams are held in full and written a batch of whole lines at a time, one system call
// for the lines that are ready together (a Windows console otherwise takes a call for every
// character): a finished line goes out within 50 ms, all at the end, and each stream's text
// before the other's next text, so that a terminal or a 2>&1 file keeps the order of the lines.
#pragma once

#include <string>

#include "tools/pnmhost/lines/exit_status.h"

enum class Console { output, errors };

// `line` and a line end, with every control byte of `line` escaped (printable_text.h): a name
// that holds a line feed cannot make two lines of one.
void printLine(Console stream, const std::string& line);
// A JSON line: its strings escape their own control bytes (and keep DEL, as JSON may), so the
// line goes out as it is.
void printJsonLine(Console stream, const std::string& line);
// `text` as it is: the help texts, a progress bar's redraw.
void printText(Console stream, const std::string& text);
// At the end of the run: writes out what is held (and from then on every text at once), closes
// a copy of each stream's descriptor, where a file system reports what it could not store, then
// says on standard error what went wrong with standard output.
// `status`, or ExitRefused when something printed was lost (a usage status stays as it is).
ExitStatus finishConsole(ExitStatus status);
