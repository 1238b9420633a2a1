#include "install/checks/EarlierInstall.h"

#include <cwchar>

#include "common/WideText.h"
#include "install/checks/ReplaceableTree.h"
#include "install/checks/TargetPathRules.h"
#include "install/files/FinalPath.h"
#include "install/files/TreeWalk.h"
#include "install/transaction/InstallRecord.h"
#include "registry/EarlierRegistration.h"

namespace {

// The top-level entries of the walked folder: with a record, each into `owned` when the record
// names it, else into `kept`; without one, all into `unrecorded`. The run's log, where it lies
// at the top of the folder, into none.
struct TopLevelScan {
  const NameList* recorded = nullptr;  // null: no record
  NameList* owned = nullptr;
  NameList* kept = nullptr;
  NameList* unrecorded = nullptr;
  const wchar_t* ownLogName = nullptr;  // the run's log, when it lies at the top of the folder
  size_t count = 0;                     // the entries there, the run's log left out
  bool outOfMemory = false;
};

WalkNext VisitTopLevel(void* context, const TreeEntry& entry) {
  TopLevelScan* scan = static_cast<TopLevelScan*>(context);
  const wchar_t* name = entry.Relative();
  if (scan->ownLogName != nullptr && SamePath(name, scan->ownLogName)) return WalkNext::kSkipBelow;
  ++scan->count;
  NameList* list = scan->unrecorded;
  if (scan->recorded != nullptr) {
    list = scan->recorded->Contains(name) || SamePath(name, kInstallRecordName) ? scan->owned
                                                                               : scan->kept;
  }
  if (!list->Add(name)) {
    scan->outOfMemory = true;
    return WalkNext::kStop;
  }
  return WalkNext::kSkipBelow;
}

// The path of `file` relative to the folder whose final path is `folderFinal` when it lies
// inside it, else null.
const wchar_t* PathInFolder(const wchar_t* file, const wchar_t* folderFinal) {
  if (file == nullptr || folderFinal[0] == L'\0' || !IsSameOrInside(file, folderFinal)) {
    return nullptr;
  }
  const wchar_t* relative = file + wcslen(folderFinal);
  if (*relative != L'\\') return nullptr;
  ++relative;
  return *relative != L'\0' ? relative : nullptr;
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

// Appends the first name of the relative path `relative` to `name`.
bool AppendTopLevelName(const wchar_t* relative, WideText* name) {
  const wchar_t* separator = wcschr(relative, L'\\');
  return name->Append(relative, separator != nullptr ? static_cast<size_t>(separator - relative)
                                                     : wcslen(relative));
}

InstallResult UnreadableRecord(const wchar_t* folder, DWORD error) {
  WideText record(folder);
  record.Append(L"\\");
  record.Append(kInstallRecordName);
  if (IsHeldError(error)) {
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

InstallResult InspectEarlierInstall(const ResolvedFolder& target, const wchar_t* ownLog,
                                    EarlierInstall* earlier) {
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
  scan.unrecorded = &earlier->unrecordedEntries;
  const wchar_t* logRelative = PathInFolder(ownLog, target.finalPath);
  if (logRelative != nullptr) {
    if (!earlier->logRelative.Append(logRelative)) return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
    if (wcschr(logRelative, L'\\') == nullptr) scan.ownLogName = logRelative;
  }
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
  return InstallResult();
}

bool ClaimPayloadNames(const NameList& payloadNames, EarlierInstall* earlier, bool* logInTheWay) {
  *logInTheWay = false;
  NameList& owned = earlier->owned.names;
  if (earlier->kind == EarlierKind::kUnrecorded) {
    const NameList& found = earlier->unrecordedEntries;
    for (const wchar_t* name = found.First(); name != nullptr; name = found.Next(name)) {
      if (!(payloadNames.Contains(name) ? owned : earlier->kept).Add(name)) return false;
    }
  }
  if (earlier->logRelative.Length() == 0) return true;
  const wchar_t* log = earlier->logRelative.Get();
  bool atTop = wcschr(log, L'\\') == nullptr;
  WideText top;
  if (!AppendTopLevelName(log, &top)) return false;
  *logInTheWay = owned.Contains(top.Get()) || (atTop && payloadNames.Contains(top.Get()));
  return *logInTheWay || !atTop || earlier->kept.Add(top.Get());
}

bool ClaimLogLeftInTheWay(EarlierInstall* earlier) {
  const wchar_t* log = earlier->logRelative.Get();
  // Inside an entry of the install's, it goes with that entry.
  if (wcschr(log, L'\\') != nullptr) return true;
  NameList& owned = earlier->owned.names;
  if (owned.Contains(log)) return true;
  return (earlier->kind == EarlierKind::kUnrecorded ? owned : earlier->kept).Add(log);
}

InstallResult CheckEarlierInstallTree(const ResolvedFolder& target, size_t deletedAtLength,
                                      const EarlierInstall& earlier) {
  if (earlier.kind == EarlierKind::kNothing) return InstallResult();
  ReplaceableTree tree;
  tree.folder = target.path;
  tree.finalPath = target.finalPath;
  tree.kept = &earlier.kept;
  tree.deletedAtLength = deletedAtLength;
  return CheckReplaceableTree(tree);
}
