#include "registry/KeyWriteAccess.h"

#include "common/BoundedString.h"
#include "common/Handles.h"

LONG CheckKeyWriteAccess(HKEY root, const wchar_t* path, KeyUse use) {
  wchar_t existing[MAX_PATH];
  if (!bounded::Copy(existing, path)) return ERROR_FILENAME_EXCED_RANGE;
  REGSAM access = KEY_SET_VALUE;
  for (;;) {
    RegKey key;
    LONG opened = RegOpenKeyExW(root, existing, 0, access, key.Receive());
    if (opened != ERROR_FILE_NOT_FOUND) return opened;
    if (use == KeyUse::kOpenedWhenPresent) return ERROR_SUCCESS;
    // The key, or the parent tried last, is missing: the install creates it below the next
    // parent up, which it must be allowed to add keys to. An empty path opens `root` itself.
    if (existing[0] == L'\0') return opened;
    wchar_t* cut = existing;
    for (wchar_t* at = existing; *at != L'\0'; ++at) {
      if (*at == L'\\') cut = at;
    }
    *cut = L'\0';
    access = KEY_CREATE_SUB_KEY;
  }
}
