// Whether this process may write a registry key as the install writes it, found by opening keys
// with the access those writes need. Nothing is created or changed.
#pragma once

#include <windows.h>

// How the install comes by the key.
enum class KeyUse {
  kCreated,              // created when missing (with any missing keys on its path)
  kOpenedWhenPresent,    // opened, never created; written only when it exists
};

// ERROR_SUCCESS when this process may set values in `root`\`path` (the key opened with
// KEY_SET_VALUE) or, for a missing key the install creates, create it: its deepest existing
// parent opened with KEY_CREATE_SUB_KEY. (Every key the install writes lies below SOFTWARE, which
// Windows always has; for a missing top-level key `root` itself is opened, which Windows grants
// without a check for a predefined root.) A missing key that is only opened when present needs
// nothing. Otherwise the error of the open that failed, for example ERROR_ACCESS_DENIED. `path`
// is relative to `root`, at most MAX_PATH - 1 characters.
LONG CheckKeyWriteAccess(HKEY root, const wchar_t* path, KeyUse use);
