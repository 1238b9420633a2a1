/*
 * Answers two questions from the registry, opening each key with query access only; a key that
 * cannot be opened counts as a plain no.
 */
#include "registry/EarlierRegistration.h"

#include "common/Handles.h"
#include "registry/RegistryLayout.h"

bool ReadInstallLocation(HKEY root, WideText* location) {
  RegKey entry;
  if (RegOpenKeyExW(root, layout::kUninstallKeyPath, 0, KEY_QUERY_VALUE, entry.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  // One spare character for the terminator a value stored without one lacks.
  wchar_t text[MAX_PATH + 1] = {};
  DWORD type = 0;
  // Leaves the spare character out, so a longer value fails with ERROR_MORE_DATA and gives false.
  DWORD bytes = MAX_PATH * sizeof(wchar_t);
  if (RegQueryValueExW(entry.Get(), L"InstallLocation", nullptr, &type,
                       reinterpret_cast<BYTE*>(text), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  // At most 520 bytes come back, so the index is at most 260, the last element.
  text[bytes / sizeof(wchar_t)] = L'\0';
  return location->Append(text);
}

bool IsRegisteredForCurrentUser() {
  RegKey applications;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, layout::kRegisteredApplicationsPath, 0, KEY_QUERY_VALUE,
                    applications.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  // Without a buffer the query only tests that the value exists; its type and text do not matter.
  return RegQueryValueExW(applications.Get(), layout::kClientName, nullptr, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}
