// Finds the folder of an earlier install through its registered open command.
#pragma once

// Searches the client keys below StartMenuInternet of HKEY_CURRENT_USER, then of
// HKEY_LOCAL_MACHINE, for the first whose name matches the browser (IsBrowserClientName) and
// whose shell\open\command default value can be read (at most 520 bytes). Returns that command
// cut at its last backslash (empty when it holds none): for a command the registration wrote, the
// opening quote followed by the install folder. Returns null when nothing is found. The result
// is a process-heap block that the caller owns and frees with HeapFree on GetProcessHeap(); it is
// always terminated within the block. Reads the registry only.
wchar_t* FindExistingInstallDir();
