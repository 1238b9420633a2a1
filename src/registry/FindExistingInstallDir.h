// Finds the folder of an earlier install through its registered open command.
#pragma once

// Returns a process-heap block (caller frees it with HeapFree on GetProcessHeap()) holding the
// opening quote of the command followed by the install folder, or null when none is found.
wchar_t* FindExistingInstallDir();
