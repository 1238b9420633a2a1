#include "install/EarlierInstall.h"

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "install/FinalPath.h"
#include "install/InstallRecord.h"
#include "install/ReplaceableTree.h"
#include "install/RunResults.h"
#include "install/TreeWalk.h"
#include "registry/RegistryLayout.h"

namespace {

struct TopLevelScan {
  const NameList* record;  // null: count only
  NameList* kept;
  size_t count = 0;
  bool outOfMemory = false;
};

WalkNext VisitTopLevel(void* context, const TreeEntry& entry) {
  TopLevelScan* scan = static_cast<TopLevelScan*>(context);
  ++scan->count;
  const wchar_t* name = entry.Relative();
  if (scan->record != nullptr && !scan->record->Contains(name) &&
      !SamePath(name, kInstallRecordName) && !scan->kept->Add(name)) {
    scan->outOfMemory = true;
    return WalkNext::kStop;
  }
  return WalkNext::kSkipBelow;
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
    RegKey entry;
    if (RegOpenKeyExW(root, layout::kUninstallKeyPath, 0, KEY_QUERY_VALUE, entry.Receive()) !=
        ERROR_SUCCESS) {
      continue;
    }
    wchar_t location[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD bytes = MAX_PATH * sizeof(wchar_t);
    if (RegQueryValueExW(entry.Get(), L"InstallLocation", nullptr, &type,
                         reinterpret_cast<BYTE*>(location), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
      continue;
    }
    location[bytes / sizeof(wchar_t)] = L'\0';
    wchar_t locationFinal[kFinalPathCapacity];
    if (ResolveFinalPath(location, locationFinal, kFinalPathCapacity) &&
        SamePath(locationFinal, finalPath)) {
      return true;
    }
  }
  return false;
}

}  // namespace

DWORD CollectKeptEntries(const wchar_t* folder, const NameList& record, NameList* kept) {
  TopLevelScan scan;
  scan.record = &record;
  scan.kept = kept;
  DWORD error = WalkTree(folder, VisitTopLevel, &scan);
  return scan.outOfMemory ? ERROR_NOT_ENOUGH_MEMORY : error;
}

InstallResult InspectEarlierInstall(const ResolvedTarget& target, size_t deletedAtLength,
                                    EarlierInstall* earlier) {
  earlier->kind = EarlierKind::kNothing;
  if (!target.exists) return InstallResult();
  if (!target.IsFolder()) return Refusal(kTargetIsFile);

  NameList record;
  if (ReadInstallRecord(target.path, &record)) {
    earlier->kind = EarlierKind::kRecorded;
    DWORD error = CollectKeptEntries(target.path, record, &earlier->kept);
    if (error != ERROR_SUCCESS) return Win32Failure(error);
  } else {
    TopLevelScan scan;
    scan.record = nullptr;
    scan.kept = nullptr;
    DWORD error = WalkTree(target.path, VisitTopLevel, &scan);
    if (error != ERROR_SUCCESS) return Win32Failure(error);
    if (scan.count == 0) {
      earlier->kind = EarlierKind::kEmptyFolder;
    } else if (HoldsFile(target.path, L"chrome.exe") &&
               IsRegisteredInstallLocation(target.finalPath)) {
      earlier->kind = EarlierKind::kUnrecorded;
    } else {
      return Refusal(kTargetNotEarlierInstall);
    }
  }

  ReplaceableTree tree;
  tree.folder = target.path;
  tree.finalPath = target.finalPath;
  tree.kept = &earlier->kept;
  tree.deletedAtLength = deletedAtLength;
  return CheckReplaceableTree(tree);
}
