// Which file may become the run's log ("--log="). Only a new file, or a file that starts as a
// setup log (an earlier run's), on a disk takes the log. Any other existing file, a folder, a
// device (CON, NUL, COM1, a "\\.\" path), a pipe, a file that may not be written, a path inside
// the payload folder, a file named like setup's own files (the install record, or the names
// setup works under beside an install folder) or a path that cannot be opened is left untouched.
#pragma once

#include <windows.h>

#include "common/Handles.h"

// Opens `path` when the file may become the log, by its name as given and again by its final
// path (`payloadFolder` may be null). True when it may: `fullPath` then holds the full path the
// log's lines are to be written to, the final path where Windows can tell it, so that the lines
// land in this file also after the current directory changed; `created` says whether this call
// made the file. False when it may not (the place is then as it was: a file made for nothing is
// deleted again) or memory ran out.
bool ChooseLogFile(const wchar_t* path, const wchar_t* payloadFolder, HeapBlock* fullPath,
                   bool* created);

// True when the open file starts as a setup log does, or is empty: an empty file holds nothing
// to lose, such as one a deployment tool made beforehand or one a run made on a full drive.
bool StartsAsSetupLog(HANDLE file);
