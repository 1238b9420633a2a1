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
// parent, up to `root` itself, opened with KEY_CREATE_SUB_KEY. A missing key that is only
// opened when present needs nothing. Otherwise the error of the open that failed, for example
// ERROR_ACCESS_DENIED. `path` is relative to `root`, at most MAX_PATH - 1 characters.
LONG CheckKeyWriteAccess(HKEY root, const wchar_t* path, KeyUse use);
