#include "install/Staging.h"

#include "common/BoundedString.h"
#include "install/EarlierInstall.h"
#include "install/FinalPath.h"
#include "install/InstallRecord.h"
#include "install/ReplaceableTree.h"
#include "install/RunResults.h"
#include "install/ShellFileOperation.h"
#include "install/TargetPathRules.h"

namespace {

constexpr wchar_t kMarkerSuffix[] = L".~setup";
constexpr wchar_t kNewSuffix[] = L".~new";
constexpr wchar_t kOldSuffix[] = L".~old";
constexpr char kMarkerText[] =
    "Quorvella Setup is at work here. Setup removes this file when it ends.\r\n";
constexpr DWORD kMarkerLength = sizeof kMarkerText - 1;

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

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

// True when the existing folder `path` is a link or leads elsewhere than `finalPath` (a Unix
// link under Wine shows only where it leads).
bool LeadsElsewhere(const wchar_t* path, const wchar_t* finalPath) {
  DWORD attributes = GetFileAttributesW(path);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return true;
  }
  KernelHandle folder(OpenToQuery(path));
  wchar_t found[kFinalPathCapacity];
  return folder.Valid() && FinalPathOf(folder.Get(), found, kFinalPathCapacity) &&
         !SamePath(found, finalPath);
}

}  // namespace

bool Staging::Locate() {
  const wchar_t* parent = target_.parentFinalPath;
  const wchar_t* name = target_.Name();
  return parent[0] != L'\0' && bounded::Compose(marker_, MAX_PATH, target_.path, kMarkerSuffix) &&
         bounded::Compose(new_, MAX_PATH, target_.path, kNewSuffix) &&
         bounded::Compose(old_, MAX_PATH, target_.path, kOldSuffix) &&
         bounded::Compose(newFinal_, kFinalPathCapacity, parent, L"\\", name, kNewSuffix) &&
         bounded::Compose(oldFinal_, kFinalPathCapacity, parent, L"\\", name, kOldSuffix);
}

bool Staging::Exists() const { return ::Exists(marker_) || ::Exists(new_) || ::Exists(old_); }

InstallResult Staging::CheckOwnership(bool* ours) {
  *ours = false;
  DWORD attributes = GetFileAttributesW(marker_);
  // The marker is made first and removed last: staged folders without it are not setup's.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (::Exists(new_)) return Refusal(kTargetWorkFolderInTheWay, new_);
    if (::Exists(old_)) return Refusal(kTargetWorkFolderInTheWay, old_);
    return InstallResult();
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Refusal(kTargetWorkFolderInTheWay, marker_);
  }
  // Asking for DELETE fails while a running setup holds its marker open.
  KernelHandle marker(CreateFileW(marker_, GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!marker.Valid()) return OpenFailure(GetLastError());
  if (!HoldsMarkerText(marker.Get())) return Refusal(kTargetWorkFolderInTheWay, marker_);
  if (::Exists(new_) && LeadsElsewhere(new_, newFinal_)) {
    return Refusal(kTargetWorkFolderInTheWay, new_);
  }
  if (::Exists(old_) && LeadsElsewhere(old_, oldFinal_)) {
    return Refusal(kTargetWorkFolderInTheWay, old_);
  }
  *ours = true;
  return InstallResult();
}

InstallResult Staging::RecoverLeftovers() {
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
    InstallResult deleted = DeleteChecked(new_, newFinal_);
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
    InstallResult deleted = DeleteChecked(old_, oldFinal_);
    if (!deleted.Succeeded()) return deleted;
  }
  if (!RemoveMarker()) return Win32Failure(GetLastError());
  return InstallResult();
}

InstallResult Staging::Create() {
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
  markerHandle_ = KernelHandle(CreateFileW(marker_, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!markerHandle_.Valid()) {
    DWORD error = GetLastError();
    RemoveCreatedParents();
    // Another setup made it since this one looked.
    if (error == ERROR_FILE_EXISTS) return StatusResult(InstallStatus::kInUse);
    return Win32Failure(error);
  }
  DWORD written = 0;
  DWORD error = ERROR_SUCCESS;
  if (!WriteFile(markerHandle_.Get(), kMarkerText, kMarkerLength, &written, nullptr)) {
    error = GetLastError();
  } else if (written != kMarkerLength) {
    error = ERROR_DISK_FULL;
  }
  if (error != ERROR_SUCCESS) {
    Discard();
    return Win32Failure(error);
  }
  return InstallResult();
}

void Staging::Discard() {
  if (::Exists(new_)) (void)DeleteChecked(new_, newFinal_);
  RemoveMarker();
  RemoveCreatedParents();
}

DWORD Staging::Swap(bool targetExists) {
  if (targetExists && !MoveFileW(target_.path, old_)) return GetLastError();
  if (!MoveFileW(new_, target_.path)) {
    DWORD error = GetLastError();
    if (targetExists) MoveFileW(old_, target_.path);
    return error;
  }
  return ERROR_SUCCESS;
}

bool Staging::Finish(const NameList& kept) {
  // The earlier install holds no link: it was checked entry by entry before the swap.
  if (!MoveKeptEntries(kept) || (::Exists(old_) && (ShellDelete(old_) != 0 || ::Exists(old_)))) {
    markerHandle_.Close();
    return false;
  }
  return RemoveMarker();
}

bool Staging::MoveKeptEntries(const NameList& kept) {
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

InstallResult Staging::DeleteChecked(const wchar_t* folder, const wchar_t* finalPath) {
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

bool Staging::RemoveMarker() {
  markerHandle_.Close();
  // The marker stays while a staged or earlier install is left: it makes them setup's.
  if (::Exists(new_) || ::Exists(old_)) {
    SetLastError(ERROR_DIR_NOT_EMPTY);
    return false;
  }
  return DeleteFileW(marker_) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void Staging::RemoveCreatedParents() {
  if (!createdParents_) return;
  createdParents_ = false;
  size_t end = static_cast<size_t>(target_.Name() - target_.path) - 1;
  while (end > createdAfter_) {
    wchar_t parent[MAX_PATH];
    // Only an empty folder goes: what is in it now is not this run's.
    if (!OpenablePrefix(target_.path, end, parent, MAX_PATH) || !RemoveDirectoryW(parent)) return;
    end = ParentLength(target_.path, end);
  }
}
