/*
 * Tests the current directory before the program's own folder, so a start inside a distribution
 * never asks where the program lies. Candidates stay in local buffers, and the caller's two text
 * buffers are written only once one is chosen.
 */
#include "app/DistributionFolder.h"

#include "common/BoundedString.h"

namespace {

// "<folder>\Quorvella" into `payload` (MAX_PATH); a drive's root keeps one backslash.
bool PayloadFolderOf(const wchar_t* folder, wchar_t* payload) {
  size_t length = wcslen(folder);
  const wchar_t* name = length > 0 && folder[length - 1] == L'\\' ? L"Quorvella" : L"\\Quorvella";
  return bounded::Compose(payload, MAX_PATH, folder, name);
}

bool HoldsPayloadFolder(const wchar_t* folder) {
  wchar_t payload[MAX_PATH];
  if (!PayloadFolderOf(folder, payload)) return false;
  DWORD attributes = GetFileAttributesW(payload);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder that holds the setup program, into `folder` (MAX_PATH).
bool ProgramFolder(wchar_t* folder) {
  DWORD length = GetModuleFileNameW(nullptr, folder, MAX_PATH);
  // A path that does not fit is cut and reported with the buffer's size, so MAX_PATH counts as a
  // failure too.
  if (length == 0 || length >= MAX_PATH) return false;
  wchar_t* lastSeparator = wcsrchr(folder, L'\\');
  if (lastSeparator == nullptr) return false;
  // A program in a drive's root keeps the root's backslash.
  if (lastSeparator > folder && lastSeparator[-1] == L':') ++lastSeparator;
  *lastSeparator = L'\0';
  return true;
}

}  // namespace

bool FindDistributionFolder(wchar_t* folder, wchar_t* payload, bool* besideProgram) {
  *besideProgram = false;
  wchar_t current[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  bool currentKnown = length > 0 && length < MAX_PATH;
  wchar_t program[MAX_PATH];
  const wchar_t* chosen = currentKnown ? current : nullptr;
  if ((!currentKnown || !HoldsPayloadFolder(current)) && ProgramFolder(program) &&
      HoldsPayloadFolder(program)) {
    chosen = program;
    *besideProgram = true;
  }
  // When neither folder holds the payload, `chosen` is still the current directory if that could
  // be read, so true does not prove that `payload` exists: the caller has to find that out.
  return chosen != nullptr && bounded::Copy(folder, MAX_PATH, chosen) &&
         PayloadFolderOf(chosen, payload);
}
