#include "app/DistributionFolder.h"

#include <windows.h>

#include "common/BoundedString.h"

namespace {

bool HoldsPayloadFolder(const wchar_t* folder) {
  wchar_t payload[MAX_PATH];
  size_t length = wcslen(folder);
  const wchar_t* name = length > 0 && folder[length - 1] == L'\\' ? L"Quorvella" : L"\\Quorvella";
  if (!bounded::Compose(payload, MAX_PATH, folder, name)) return false;
  DWORD attributes = GetFileAttributesW(payload);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool UseSetupProgramFolderWithoutPayloadHere() {
  wchar_t current[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  if (length > 0 && length < MAX_PATH && HoldsPayloadFolder(current)) return false;

  wchar_t program[MAX_PATH];
  length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  wchar_t* lastSeparator = wcsrchr(program, L'\\');
  if (lastSeparator == nullptr) return false;
  // A program in a drive's root keeps the root's backslash.
  if (lastSeparator > program && lastSeparator[-1] == L':') ++lastSeparator;
  *lastSeparator = L'\0';
  if (!HoldsPayloadFolder(program)) return false;
  return SetCurrentDirectoryW(program) != FALSE;
}
