// The spreadsheet application, started as its own processes so that it stays
// open after the launcher ends.
#pragma once

#include <string>

#include <glib.h>

namespace launcher {

struct ChildProcess {
    GPid pid = 0;
    bool running = false;
    bool failed = false;   // ended with a non-zero status or by a signal
    bool notFound = false; // never started: the command is not on PATH
};

struct Spreadsheet {
    ChildProcess application; // started with no document: shows its start window
    ChildProcess opener;      // hands one workbook to the running application
};

// Starts the application; false when its command is not on PATH
// (application.notFound) or cannot be executed.
bool startSpreadsheet(Spreadsheet &app);

// Asks the application to open `path` and waits until the request has been
// handed over (the opener ends) or the application process ends, whichever
// comes first; the main loop keeps running meanwhile. False when the opener
// cannot be started or the first of the two to end failed.
bool openWorkbook(Spreadsheet &app, const std::string &path);

} // namespace launcher
