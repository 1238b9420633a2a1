// The shell's copy of the payload, with the flags setup always uses: FOF_SILENT |
// FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI (0x0614, no FOF_ALLOWUNDO). Each path
// is handed over as a one-entry, double-terminated list of at most 259 characters.
#pragma once

#include <windows.h>

// Copies `from` (a folder, or a folder followed by "\*" for its content) to `to`. Returns the
// shell's result (0 for success); a path that does not fit gives ERROR_FILENAME_EXCED_RANGE.
// The shell's result alone proves little: check what arrived.
int ShellCopy(const wchar_t* from, const wchar_t* to);
