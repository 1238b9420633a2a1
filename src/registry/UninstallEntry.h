// The Add/Remove Programs entry of the installed browser.
#pragma once

#include <windows.h>

#include "common/WriteFailures.h"

// Creates or opens SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvella under `root`
// and writes its eight values over any earlier ones; other values of the key stay. A path value
// that would not fit MAX_PATH characters is left out, not cut. Reports to `failures` (may be
// null) the key when it cannot be created (once, for all its values), else each value that
// could not be written; a value that fails does not stop the next.
void WriteUninstallEntry(HKEY root, const wchar_t* targetFolder, WriteFailures* failures);
