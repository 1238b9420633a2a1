// Whether this process may add files to a folder, found by opening the folder with that access.
// Nothing is created or changed.
#pragma once

#include <windows.h>

// ERROR_SUCCESS when `folder` opens with FILE_ADD_FILE (as a folder, through
// FILE_FLAG_BACKUP_SEMANTICS); otherwise the error of the open, for example ERROR_ACCESS_DENIED,
// or ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing folder.
DWORD CheckFolderWriteAccess(const wchar_t* folder);
