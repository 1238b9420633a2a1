// The install folders setup proposes when no earlier install is found.
#pragma once

#include <windows.h>

#include <cstddef>

// Fills `buffer` (capacity in characters, at least MAX_PATH) with the default install folder,
// the Program Files folder followed by "\Quorvella". Returns false, with `buffer` empty, when
// the Program Files folder cannot be obtained or the whole text does not fit: a cut text would
// name another folder.
bool BuildDefaultInstallFolder(wchar_t* buffer, size_t capacity);

// The folder the setup window proposes for a scope, with the same contract. From Windows Vista
// on (`osMajorVersion` 6 and later) setup runs without elevation, and an install for the current
// user goes where that user may write, into the folder Windows keeps for a user's own programs:
// the known folder for them (from Windows 7 on), else the local application data folder followed
// by "\Programs", and then "\Quorvella". An install for all users, and every install on Windows
// XP, gets the default install folder.
bool BuildProposedInstallFolder(bool perUser, DWORD osMajorVersion, wchar_t* buffer,
                                size_t capacity);
