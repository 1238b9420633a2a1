#include "install/EarlierInstall.h"

#include <cwchar>

#include "common/WideText.h"
#include "install/FinalPath.h"
#include "install/InstallRecord.h"
#include "install/ReplaceableTree.h"
#include "install/TargetPathRules.h"
#include "install/TreeWalk.h"
#include "registry/EarlierRegistration.h"

namespace {

// The top-level entries of the walked folder, each into `owned` when the record names it (all of
// them when there is no record), else into `kept`; the run's own log always into `kept`.
struct TopLevelScan {
  const NameList* recorded = nullptr;  // null: no record
  NameList* owned = nullptr;
  NameList* kept = nullptr;
  const wchar_t* ownLogName = nullptr;  // the run's log, when it lies at the top of the folder
  size_t count = 0;                     // the entries there, the run's log left out
  bool outOfMemory = false;
};

WalkNext VisitTopLevel(void* context, const TreeEntry& entry) {
  TopLevelScan* scan = static_cast<TopLevelScan*>(context);
  const wchar_t* name = entry.Relative();
  bool ownLog = scan->ownLogName != nullptr && SamePath(name, scan->ownLogName);
  if (!ownLog) ++scan->count;
  NameList* list = scan->kept;
  if (!ownLog && (scan->recorded == nullptr || scan->recorded->Contains(name) ||
                  SamePath(name, kInstallRecordName))) {
    list = scan->owned;
  }
  if (!list->Add(name)) {
    scan->outOfMemory = true;
    return WalkNext::kStop;
  }
  return WalkNext::kSkipBelow;
}

// The name of `file` when it lies directly in the folder whose final path is `folderFinal`,
// else null.
const wchar_t* NameInFolder(const wchar_t* file, const wchar_t* folderFinal) {
  if (file == nullptr || folderFinal[0] == L'\0' || !IsSameOrInside(file, folderFinal)) {
    return nullptr;
  }
  const wchar_t* name = file + wcslen(folderFinal);
  if (*name != L'\\') return nullptr;
  ++name;
  return *name != L'\0' && wcschr(name, L'\\') == nullptr ? name : nullptr;
}

// True when the file `name` exists directly in `folder` and is not a folder.
bool HoldsFile(const wchar_t* folder, const wchar_t* name) {
  WideText path(folder);
  path.Append(L"\\");
  path.Append(name);
  if (path.Failed()) return false;
  DWORD attributes = GetFileAttributesW(path.Get());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when the Uninstall entry of either root names the folder whose final path is
// `finalPath` as its InstallLocation.
bool IsRegisteredInstallLocation(const wchar_t* finalPath) {
  // Both sides are compared as final paths, so a location registered through a link or in another
  // spelling still matches. A root without a readable location is passed over.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    WideText location;
    wchar_t locationFinal[kFinalPathCapacity];
    if (ReadInstallLocation(root, &location) &&
        ResolveFinalPath(location.Get(), locationFinal, kFinalPathCapacity) &&
        SamePath(locationFinal, finalPath)) {
      return true;
    }
  }
  return false;
}

InstallResult UnreadableRecord(const wchar_t* folder, DWORD error) {
  WideText record(folder);
  record.Append(L"\\");
  record.Append(kInstallRecordName);
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return OpenFailure(error, record.Get());
  }
  return Refusal(kTargetRecordUnreadable, record.Get());
}

}  // namespace

bool HoldsReadableRecord(const wchar_t* folder) {
  RecordReading reading;
  ReadInstallRecord(folder, &reading);
  return reading.found == RecordFound::kRead;
}

InstallResult InspectEarlierInstall(const ResolvedTarget& target, size_t deletedAtLength,
                                    const wchar_t* ownLog, EarlierInstall* earlier) {
  earlier->kind = EarlierKind::kNothing;
  earlier->owned.known = true;
  if (!target.exists) {
    // No folder can be made below a file.
    wchar_t deepest[MAX_PATH];
    if (!target.existingIsFolder &&
        OpenablePrefix(target.path, target.existingLength, deepest, MAX_PATH)) {
      DWORD attributes = GetFileAttributesW(deepest);
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Refusal(kTargetUnderFile, deepest);
      }
    }
    return InstallResult();
  }
  if (!target.IsFolder()) return Refusal(kTargetIsFile);

  RecordReading record;
  ReadInstallRecord(target.path, &record);
  if (record.found == RecordFound::kUnreadable) return UnreadableRecord(target.path, record.error);
  TopLevelScan scan;
  scan.recorded = record.found == RecordFound::kRead ? &record.names : nullptr;
  scan.owned = &earlier->owned.names;
  scan.kept = &earlier->kept;
  scan.ownLogName = NameInFolder(ownLog, target.finalPath);
  DWORD error = WalkTree(target.path, VisitTopLevel, &scan);
  if (scan.outOfMemory) error = ERROR_NOT_ENOUGH_MEMORY;
  // A folder another program (another setup's checks) holds without sharing is in use.
  if (error != ERROR_SUCCESS) return OpenFailure(error, target.path);

  if (record.found == RecordFound::kRead) {
    earlier->kind = EarlierKind::kRecorded;
    // Every name the record lists is the install's, also where it is missing now.
    for (const wchar_t* name = record.names.First(); name != nullptr; name = record.names.Next(name)) {
      if (!earlier->owned.names.Contains(name) && !earlier->owned.names.Add(name)) {
        return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
      }
    }
    for (const wchar_t* line = record.ignored.First(); line != nullptr;
         line = record.ignored.Next(line)) {
      if (!earlier->ignoredRecordLines.Add(line)) return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
    }
  } else if (scan.count == 0) {
    earlier->kind = EarlierKind::kEmptyFolder;
  } else if (HoldsFile(target.path, L"chrome.exe") &&
             IsRegisteredInstallLocation(target.finalPath)) {
    earlier->kind = EarlierKind::kUnrecorded;
  } else {
    return Refusal(kTargetNotEarlierInstall);
  }

  ReplaceableTree tree;
  tree.folder = target.path;
  tree.finalPath = target.finalPath;
  tree.kept = &earlier->kept;
  tree.deletedAtLength = deletedAtLength;
  return CheckReplaceableTree(tree);
}
