#include "install/WorkFolder.h"

#include "common/BoundedString.h"
#include "install/EarlierInstall.h"
#include "install/FinalPath.h"
#include "install/InstallRecord.h"
#include "install/ReplaceableTree.h"
#include "install/RunResults.h"
#include "install/ShellFileOperation.h"

namespace {

constexpr wchar_t kWorkSuffix[] = L".~setup";
constexpr wchar_t kMarkerName[] = L"QuorvellaSetup.work";
constexpr char kMarkerText[] = "Quorvella Setup work folder. Setup removes it when it ends.\r\n";
constexpr DWORD kMarkerLength = sizeof kMarkerText - 1;

bool IsFolder(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// "<folder>\<name>" into `out` of MAX_PATH characters.
bool ChildPath(const wchar_t* folder, const wchar_t* name, wchar_t* out) {
  return bounded::Compose(out, MAX_PATH, folder, L"\\", name);
}

// True when the marker file's content is the marker text, or the start of it: a run ended
// while it wrote the marker.
bool HoldsMarkerText(HANDLE marker) {
  char content[kMarkerLength + 1];
  DWORD read = 0;
  if (!ReadFile(marker, content, sizeof content, &read, nullptr) || read > kMarkerLength) {
    return false;
  }
  for (DWORD i = 0; i < read; ++i) {
    if (content[i] != kMarkerText[i]) return false;
  }
  return true;
}

}  // namespace

WorkFolder::WorkFolder(const ResolvedTarget& target) : target_(target) {
  valid_ = target.parentFinalPath[0] != L'\0' &&
           bounded::Compose(path_, MAX_PATH, target.path, kWorkSuffix) &&
           ChildPath(path_, L"new", new_) && ChildPath(path_, L"old", old_) &&
           ChildPath(path_, kMarkerName, marker_) &&
           bounded::Compose(finalPath_, kFinalPathCapacity, target.parentFinalPath, L"\\",
                            target.Name(), kWorkSuffix);
}

bool WorkFolder::Exists() const { return ::Exists(path_); }

InstallResult WorkFolder::CheckOwnership(bool* ours) {
  *ours = false;
  DWORD attributes = GetFileAttributesW(path_);
  if (attributes == INVALID_FILE_ATTRIBUTES) return InstallResult();
  InstallResult inTheWay = Refusal(kTargetWorkFolderInTheWay, path_);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return inTheWay;
  }
  // A Unix link under Wine shows only where it leads.
  {
    KernelHandle folder(OpenToQuery(path_));
    wchar_t finalPath[kFinalPathCapacity];
    if (folder.Valid() && FinalPathOf(folder.Get(), finalPath, kFinalPathCapacity) &&
        !SamePath(finalPath, finalPath_)) {
      return inTheWay;
    }
  }
  // Asking for DELETE fails while a running setup holds its marker open.
  KernelHandle marker(CreateFileW(marker_, GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!marker.Valid()) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return StatusResult(InstallStatus::kInUse);
    if (error != ERROR_FILE_NOT_FOUND) return Win32Failure(error);
    // A run ended before it made its marker leaves the work folder empty.
    if (!RemoveDirectoryW(path_)) return inTheWay;
    return InstallResult();
  }
  if (!HoldsMarkerText(marker.Get())) return inTheWay;
  *ours = true;
  return InstallResult();
}

InstallResult WorkFolder::RecoverLeftovers() {
  bool ours = false;
  InstallResult owned = CheckOwnership(&ours);
  if (!owned.Succeeded() || !ours) return owned;

  // The install folder missing: the run ended in the middle of its swap.
  if (!::Exists(target_.path)) {
    NameList record;
    const wchar_t* back = nullptr;
    if (IsFolder(new_) && ReadInstallRecord(new_, &record)) {
      back = new_;  // the new install was complete: finish the swap
    } else if (IsFolder(old_)) {
      back = old_;  // bring the earlier install back
    }
    if (back != nullptr && !MoveFileW(back, target_.path)) return OpenFailure(GetLastError());
  }
  if (::Exists(new_)) {
    InstallResult deleted = DeleteChecked(new_, L"new");
    if (!deleted.Succeeded()) return deleted;
  }
  // The swap was done: what the earlier install kept goes into the new one, the rest goes.
  if (::Exists(old_)) {
    NameList record;
    NameList kept;
    if (ReadInstallRecord(old_, &record)) {
      DWORD error = CollectKeptEntries(old_, record, &kept);
      if (error != ERROR_SUCCESS) return Win32Failure(error);
    }
    if (!MoveKeptEntries(kept)) return OpenFailure(GetLastError());
    InstallResult deleted = DeleteChecked(old_, L"old");
    if (!deleted.Succeeded()) return deleted;
  }
  if (!RemoveMarkerAndFolder()) return Win32Failure(GetLastError());
  return InstallResult();
}

InstallResult WorkFolder::Create() {
  if (!target_.exists) {
    createdAfter_ = target_.existingLength;
    createdParents_ = true;
    // Each folder between the deepest existing part and the parent, from the top down.
    size_t parentLength = static_cast<size_t>(target_.Name() - target_.path) - 1;
    for (size_t end = target_.existingLength + 1; end <= parentLength; ++end) {
      if (end != parentLength && target_.path[end] != L'\\') continue;
      wchar_t parent[MAX_PATH];
      if (!OpenablePrefix(target_.path, end, parent, MAX_PATH)) {
        RemoveCreatedParents();
        return Win32Failure(ERROR_FILENAME_EXCED_RANGE);
      }
      if (!CreateDirectoryW(parent, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        DWORD error = GetLastError();
        RemoveCreatedParents();
        return Win32Failure(error);
      }
    }
  }
  if (!CreateDirectoryW(path_, nullptr)) {
    DWORD error = GetLastError();
    RemoveCreatedParents();
    // Another setup made it since this one looked.
    if (error == ERROR_ALREADY_EXISTS) return StatusResult(InstallStatus::kInUse);
    return Win32Failure(error);
  }
  SetFileAttributesW(path_, FILE_ATTRIBUTE_HIDDEN);
  markerHandle_ = KernelHandle(CreateFileW(marker_, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD error = markerHandle_.Valid() ? ERROR_SUCCESS : GetLastError();
  DWORD written = 0;
  if (error == ERROR_SUCCESS &&
      !WriteFile(markerHandle_.Get(), kMarkerText, kMarkerLength, &written, nullptr)) {
    error = GetLastError();
  } else if (error == ERROR_SUCCESS && written != kMarkerLength) {
    error = ERROR_DISK_FULL;
  }
  if (error != ERROR_SUCCESS) {
    Discard();
    return Win32Failure(error);
  }
  return InstallResult();
}

void WorkFolder::Discard() {
  if (::Exists(new_)) (void)DeleteChecked(new_, L"new");
  RemoveMarkerAndFolder();
  RemoveCreatedParents();
}

DWORD WorkFolder::Swap(bool targetExists) {
  if (targetExists && !MoveFileW(target_.path, old_)) return GetLastError();
  if (!MoveFileW(new_, target_.path)) {
    DWORD error = GetLastError();
    if (targetExists) MoveFileW(old_, target_.path);
    return error;
  }
  return ERROR_SUCCESS;
}

bool WorkFolder::Finish(const NameList& kept) {
  // "old" holds no link: the earlier install was checked entry by entry before the swap.
  if (!MoveKeptEntries(kept) || (::Exists(old_) && (ShellDelete(old_) != 0 || ::Exists(old_)))) {
    markerHandle_.Close();
    return false;
  }
  return RemoveMarkerAndFolder();
}

bool WorkFolder::MoveKeptEntries(const NameList& kept) {
  for (const wchar_t* name = kept.First(); name != nullptr; name = kept.Next(name)) {
    wchar_t from[MAX_PATH];
    wchar_t to[MAX_PATH];
    if (!ChildPath(old_, name, from) || !ChildPath(target_.path, name, to)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    if (!::Exists(from)) continue;  // moved before a run ended
    if (!MoveFileW(from, to)) return false;
  }
  return true;
}

InstallResult WorkFolder::DeleteChecked(const wchar_t* folder, const wchar_t* name) {
  wchar_t finalPath[kFinalPathCapacity];
  if (!bounded::Compose(finalPath, kFinalPathCapacity, finalPath_, L"\\", name)) {
    return Win32Failure(ERROR_FILENAME_EXCED_RANGE);
  }
  ReplaceableTree tree;
  tree.folder = folder;
  tree.finalPath = finalPath;
  InstallResult checked = CheckReplaceableTree(tree);
  if (!checked.Succeeded()) return checked;
  int result = ShellDelete(folder);
  if (result != 0 || ::Exists(folder)) {
    return Win32Failure(result != 0 ? static_cast<DWORD>(result) : ERROR_DIR_NOT_EMPTY);
  }
  return InstallResult();
}

bool WorkFolder::RemoveMarkerAndFolder() {
  markerHandle_.Close();
  // The marker stays while the folder holds a staged or earlier install: it makes it setup's.
  if (::Exists(new_) || ::Exists(old_)) {
    SetLastError(ERROR_DIR_NOT_EMPTY);
    return false;
  }
  if (!DeleteFileW(marker_) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return RemoveDirectoryW(path_) != 0;
}

void WorkFolder::RemoveCreatedParents() {
  if (!createdParents_) return;
  createdParents_ = false;
  size_t end = static_cast<size_t>(target_.Name() - target_.path) - 1;
  while (end > createdAfter_) {
    wchar_t parent[MAX_PATH];
    // Only an empty folder goes: what is in it now is not this run's.
    if (!OpenablePrefix(target_.path, end, parent, MAX_PATH) || !RemoveDirectoryW(parent)) return;
    while (end > 0 && target_.path[end - 1] != L'\\') --end;
    if (end > 0) --end;
  }
}
