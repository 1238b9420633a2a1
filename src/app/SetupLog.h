// The run's log, named by "--log=": UTF-8 lines appended to a file, one line per event, each
// starting with the local time.
//
// Every function does nothing while no log is open. A log that cannot be opened or written is
// dropped without a word: it never fails a run and never shows a box. Once the log is open, the
// functions may be called from any thread; each line is written whole, in one piece.
#pragma once

#include <windows.h>

#include "install/InstallResult.h"

// Opens the log at `path`, creating the file when missing, when the file may become the log
// (LogFileChoice.h; `payloadFolder` may be null); true when the log is open. Each line is
// appended by an open of its own, to the file at the full path `path` had here; a line for a
// file that is gone by then is dropped. A file that may not become the log, or a log already
// open, leaves the log closed and the file untouched. The first call comes at start-up, before
// any other thread exists.
bool OpenSetupLog(const wchar_t* path, const wchar_t* payloadFolder = nullptr);

// The full path of the open log (its final path where Windows can tell it), or null. It stays
// valid until CloseSetupLog.
const wchar_t* SetupLogPath();

// Closes the log; lines after it are dropped.
void CloseSetupLog();

// Ends the log of a run that found it where the run deletes or replaces: it closes, and the
// file goes again when this run made it (and it still holds a setup log). Returns true when a
// file stays at the log's path. Fits InstallObserver::endLog (the context is not used).
bool EndSetupLog(void* context);

// The start of the run: its time and the local time's offset from UTC, the command line, the
// Windows version seen, and whether the window station is interactive.
void LogStart(bool interactiveStation);

// One event in words. Line breaks in `text` are written as " / ", so each event stays one line.
void LogLine(const wchar_t* text);
// The same for one of the program's own texts, in ASCII.
void LogLine(const char* ascii);

// A message box's caption and text, and whether it was shown.
void LogMessageBox(const wchar_t* caption, const wchar_t* text, bool shown);

// A step of an install run, with its outcome and duration; fits InstallObserver::stepEnded (the
// context is not used).
void LogStepEnded(void* context, InstallStep step, bool succeeded, DWORD milliseconds);

// A note of an install run in words; fits InstallObserver::note (the context is not used).
void LogNote(void* context, const wchar_t* text);

struct RecoveryDone;

// What the recovery of an ended run did, in words; fits InstallObserver::recovered (the context
// is not used).
void LogRecovered(void* context, const RecoveryDone& done);

// A key, value or file an install run could not write, with the error; fits
// InstallObserver::writeFailed (the context is not used).
void LogWriteFailed(void* context, const wchar_t* what, DWORD error);

// The process exit code and what it means. Code 3 has two causes: a file of the earlier
// install in use, or, with `anotherSetup`, another run of setup at work on the same folder.
void LogExitCode(int code, bool anotherSetup = false);
