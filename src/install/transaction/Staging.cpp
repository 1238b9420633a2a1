#include "install/transaction/Staging.h"

#include "common/BoundedString.h"
#include "install/checks/TargetPathRules.h"
#include "install/files/CheckedDeleteAndRename.h"
#include "install/files/FinalPath.h"
#include "install/transaction/WorkNames.h"


bool PathExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool StagingPaths::Locate(const ResolvedFolder& target) {
  const wchar_t* parent = target.parentFinalPath;
  const wchar_t* name = target.Name();
  return parent[0] != L'\0' &&
         bounded::Compose(marker, MAX_PATH, target.path, kMarkerSuffix) &&
         bounded::Compose(staged, MAX_PATH, target.path, kStagedSuffix) &&
         bounded::Compose(setAside, MAX_PATH, target.path, kSetAsideSuffix) &&
         bounded::Compose(stagedFinal, kFinalPathCapacity, parent, L"\\", name, kStagedSuffix) &&
         bounded::Compose(setAsideFinal, kFinalPathCapacity, parent, L"\\", name,
                          kSetAsideSuffix);
}

bool StagingPaths::AnyExists() const {
  return PathExists(marker) || PathExists(staged) || PathExists(setAside);
}

InstallResult Staging::Create(const OwnedEntries& owned) {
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
  DWORD error = CreateMarker(paths_.marker, owned, &marker_);
  if (error != ERROR_SUCCESS) {
    RemoveCreatedParents();
    // Another setup made it since this one looked.
    if (error == ERROR_FILE_EXISTS) return AnotherSetupRuns(paths_.marker);
    return Win32Failure(error);
  }
  return InstallResult();
}

void Staging::Discard() {
  if (!Created()) return;
  (void)RetryWhileInUse([&]() { return DeleteCheckedTree(paths_.staged, paths_.stagedFinal); });
  End();
  RemoveCreatedParents();
}

void Staging::End() {
  if (!marker_.Valid()) return;
  // The marker stays while a staged or set-aside install is left: it makes them setup's.
  if (!PathExists(paths_.staged) && !PathExists(paths_.setAside)) {
    (void)DeleteThroughHandle(marker_.Get());
  }
  marker_.Close();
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
