#include "install/transaction/Recovery.h"

#include "common/Handles.h"
#include "common/WideText.h"
#include "install/checks/EarlierInstall.h"
#include "install/files/FinalPath.h"
#include "install/transaction/InstallRecord.h"
#include "install/transaction/Marker.h"
#include "install/transaction/Swap.h"

namespace {

// True when the existing `path` is no folder, is a link, or leads elsewhere than `finalPath`
// (a Unix link under Wine shows only where it leads).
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

// The result for what a recovery step could not delete or move; `done` keeps the entry for the
// log.
InstallResult RecoveryLeft(const LeftEntry& left, RecoveryDone* done) {
  done->left = left;
  return LeftResult(left, LeftDuring::kRecovery);
}

// The entries the set-aside install owns: those the marker names, or, from a marker that names
// none, those of its own record; without a record those the new install's record lists.
InstallResult FindOwnedEntries(const StagingPaths& paths, OwnedEntries* owned) {
  if (owned->known) return InstallResult();
  RecordReading record;
  ReadInstallRecord(paths.setAside, &record);
  if (record.found == RecordFound::kUnreadable) {
    WideText path(paths.setAside);
    path.Append(L"\\");
    path.Append(kInstallRecordName);
    return Refusal(kTargetRecordUnreadable, path.Get());
  }
  if (record.found == RecordFound::kNone) return InstallResult();
  owned->known = true;
  for (const wchar_t* name = record.names.First(); name != nullptr; name = record.names.Next(name)) {
    if (!owned->names.Add(name)) return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
  }
  return InstallResult();
}

// Whether the marker makes the names beside the folder setup's; `marker` holds it open while
// the recovery works.
InstallResult CheckOwnership(const StagingPaths& paths, OwnedEntries* owned,
                             KernelHandle* marker) {
  DWORD error = ERROR_SUCCESS;
  switch (ReadMarker(paths.marker, owned, &error, marker)) {
    case MarkerFound::kOurs: break;
    case MarkerFound::kNone:
      // The marker is made first and removed last: staged folders without it are not setup's.
      if (PathExists(paths.staged)) return Refusal(kTargetWorkFolderInTheWay, paths.staged);
      if (PathExists(paths.setAside)) return Refusal(kTargetWorkFolderInTheWay, paths.setAside);
      return InstallResult();
    case MarkerFound::kForeign: return Refusal(kTargetWorkFolderInTheWay, paths.marker);
    case MarkerFound::kInUse: return AnotherSetupRuns(paths.marker);
    // Gone since the run saw it: the setup that made it has just ended.
    case MarkerFound::kError:
      return IsGoneError(error) ? AnotherSetupRuns(paths.marker) : Win32Failure(error);
  }
  if (PathExists(paths.staged) && LeadsElsewhere(paths.staged, paths.stagedFinal)) {
    return Refusal(kTargetWorkFolderInTheWay, paths.staged);
  }
  if (PathExists(paths.setAside) && LeadsElsewhere(paths.setAside, paths.setAsideFinal)) {
    return Refusal(kTargetWorkFolderInTheWay, paths.setAside);
  }
  return InstallResult();
}

}  // namespace

InstallResult RecoverEndedRun(const ResolvedFolder& target, const StagingPaths& paths,
                              const RenameHook& hook, RecoveryDone* done) {
  OwnedEntries owned;
  KernelHandle marker;
  InstallResult result = CheckOwnership(paths, &owned, &marker);
  if (!result.Succeeded() || !marker.Valid()) return result;

  bool stagedThere = PathExists(paths.staged);
  bool setAsideThere = PathExists(paths.setAside);
  if (!PathExists(target.path)) {
    // Ended in the middle of its swap: the complete new install goes in, or else the earlier
    // one comes back.
    const wchar_t* back = nullptr;
    const wchar_t* backFinal = nullptr;
    if (stagedThere && HoldsReadableRecord(paths.staged)) {
      back = paths.staged;
      backFinal = paths.stagedFinal;
    } else if (setAsideThere) {
      back = paths.setAside;
      backFinal = paths.setAsideFinal;
      setAsideThere = false;
    }
    if (back != nullptr) {
      LeftEntry moved = RetryWhileInUse(
          [&]() { return RenameChecked(back, backFinal, target.path, false, hook); },
          hook.retryMs);
      if (moved.Any()) return RecoveryLeft(moved, done);
      if (back == paths.staged) {
        done->newPutInPlace = true;
        stagedThere = false;
      } else {
        done->earlierPutBack = true;
      }
    }
  } else if (setAsideThere && (stagedThere || !HoldsReadableRecord(target.path))) {
    // After a finished swap the install folder holds the new install with its record, and
    // nothing is staged. Something else there is not setup's: both installs are kept.
    return Refusal(kTargetNotSetupsInstall, target.path);
  }

  LeftEntry left = RetryWhileInUse(
      [&]() { return DeleteCheckedTree(paths.staged, paths.stagedFinal); }, hook.retryMs);
  if (left.Any()) return RecoveryLeft(left, done);
  done->stagedDeleted = stagedThere;
  if (setAsideThere) {
    result = FindOwnedEntries(paths, &owned);
    if (!result.Succeeded()) return result;
    left = ClearSetAsideInstall(target.path, paths, owned, hook);
    if (left.Any()) return RecoveryLeft(left, done);
    done->setAsideCleared = true;
  }
  DWORD error = DeleteThroughHandle(marker.Get());
  if (error == ERROR_SUCCESS) return InstallResult();
  left.Note(LeftEntry::kError, error, paths.marker);
  return RecoveryLeft(left, done);
}
