#include "install/checks/ResolvedFolder.h"

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "install/checks/TargetPathRules.h"

namespace {

// Expands the short (8.3) names of the deepest existing part of the normalised `full`, which
// has `existingLength` characters, into `target->path`. A short name always holds a "~"; without
// one the costly expansion is left out.
DWORD StoreLongPath(const wchar_t* full, size_t existingLength, ResolvedFolder* target) {
  wchar_t existing[MAX_PATH];
  if (!OpenablePrefix(full, existingLength, existing, MAX_PATH)) return ERROR_FILENAME_EXCED_RANGE;
  wchar_t longName[MAX_PATH];
  DWORD longLength = wcschr(existing, L'~') == nullptr
                         ? 0
                         : GetLongPathNameW(existing, longName, MAX_PATH);
  if (longLength == 0 || longLength >= MAX_PATH) {
    if (!bounded::Copy(longName, existing)) return ERROR_FILENAME_EXCED_RANGE;
  }
  wchar_t combined[MAX_PATH];
  if (!bounded::Copy(combined, longName) || !bounded::Append(combined, full + existingLength) ||
      !NormalizeAbsolutePath(combined, target->path, MAX_PATH)) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  target->length = wcslen(target->path);
  // The long form of the existing part may differ in length from its short form.
  target->existingLength = target->length - wcslen(full + existingLength);
  return ERROR_SUCCESS;
}

// Opens path[0, length), adds it to the chain when it has a file index, and reads its final
// path into `finalPath` (may be null). Without final paths (before Vista) the normalised path
// stands in for it.
bool QueryPart(ResolvedFolder* target, size_t length, wchar_t* finalPath) {
  wchar_t part[MAX_PATH];
  if (!OpenablePrefix(target->path, length, part, MAX_PATH)) return false;
  KernelHandle opened(OpenToQuery(part));
  if (!opened.Valid()) return false;
  FileIndex index = 0;
  if (IndexOf(opened.Get(), &index) && target->chainLength < kIdentityChainCapacity) {
    target->chain[target->chainLength++] = {length, index};
  }
  if (finalPath != nullptr && !FinalPathOf(opened.Get(), finalPath, kFinalPathCapacity) &&
      !NormalizeAbsolutePath(part, finalPath, kFinalPathCapacity)) {
    return false;
  }
  return true;
}

}  // namespace

const wchar_t* ResolvedFolder::Name() const {
  size_t parent = ParentLength(path, length);
  return parent == 0 ? path + length : path + parent + 1;
}

bool ResolvedFolder::ChainHolds(FileIndex index, const wchar_t* other) const {
  for (size_t i = 0; i < chainLength; ++i) {
    if (chain[i].index != index) continue;
    wchar_t part[MAX_PATH];
    if (OpenablePrefix(path, chain[i].length, part, MAX_PATH) && SameVolume(part, other)) {
      return true;
    }
  }
  return false;
}

DWORD ResolveFolder(const wchar_t* text, ResolvedFolder* target) {
  wchar_t full[MAX_PATH];
  DWORD fullLength = GetFullPathNameW(text, MAX_PATH, full, nullptr);
  if (fullLength == 0) return GetLastError();
  if (fullLength >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  wchar_t normalized[MAX_PATH];
  if (!NormalizeAbsolutePath(full, normalized, MAX_PATH)) return ERROR_FILENAME_EXCED_RANGE;

  // The deepest existing part: the path itself, or the first folder above it that exists.
  size_t existingLength = wcslen(normalized);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  while (true) {
    wchar_t part[MAX_PATH];
    bool isRoot = false;
    if (!OpenablePrefix(normalized, existingLength, part, MAX_PATH, &isRoot)) {
      return ERROR_FILENAME_EXCED_RANGE;
    }
    attributes = GetFileAttributesW(part);
    if (attributes != INVALID_FILE_ATTRIBUTES || isRoot) break;
    existingLength = ParentLength(normalized, existingLength);
    if (existingLength == 0) break;
  }
  target->existingIsFolder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  target->exists = attributes != INVALID_FILE_ATTRIBUTES && normalized[existingLength] == L'\0';
  target->attributes = target->exists ? attributes : INVALID_FILE_ATTRIBUTES;
  DWORD stored = StoreLongPath(normalized, existingLength, target);
  if (stored != ERROR_SUCCESS) return stored;

  // The existing part's final path and index, then every folder above it.
  target->chainLength = 0;
  wchar_t existingFinal[kFinalPathCapacity] = {};
  if (!QueryPart(target, target->existingLength, existingFinal) &&
      !OpenablePrefix(target->path, target->existingLength, existingFinal, kFinalPathCapacity)) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  if (!bounded::Copy(target->finalPath, kFinalPathCapacity, existingFinal) ||
      !bounded::Append(target->finalPath, kFinalPathCapacity, target->path + target->existingLength)) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  wchar_t normalizedFinal[kFinalPathCapacity];
  if (NormalizeAbsolutePath(target->finalPath, normalizedFinal, kFinalPathCapacity)) {
    (void)bounded::Copy(target->finalPath, kFinalPathCapacity, normalizedFinal);
  }

  size_t parentLength = ParentLength(target->path, target->length);
  target->parentFinalPath[0] = L'\0';
  for (size_t length = ParentLength(target->path, target->existingLength); length > 0;
       length = ParentLength(target->path, length)) {
    QueryPart(target, length, length == parentLength ? target->parentFinalPath : nullptr);
  }
  if (!target->exists && parentLength > 0 && target->parentFinalPath[0] == L'\0') {
    // The parent does not exist either: its final path follows from the existing part's.
    size_t nameLength = target->length - parentLength;
    size_t finalLength = wcslen(target->finalPath);
    if (finalLength >= nameLength) {
      (void)bounded::Copy(target->parentFinalPath, kFinalPathCapacity, target->finalPath);
      target->parentFinalPath[finalLength - nameLength] = L'\0';
    }
  }

  // A link: Windows marks it; a Unix link under Wine shows only where it leads.
  if (target->exists) {
    wchar_t expected[kFinalPathCapacity];
    bool fits = bounded::Copy(expected, kFinalPathCapacity, target->parentFinalPath) &&
                bounded::Append(expected, kFinalPathCapacity, L"\\") &&
                bounded::Append(expected, kFinalPathCapacity, target->Name());
    target->isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                     (parentLength > 0 && (!fits || !SamePath(expected, existingFinal)));
  }
  return ERROR_SUCCESS;
}
