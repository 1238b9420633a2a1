#include "install/checks/TargetFolderCheck.h"

#include "install/checks/ProtectedFolders.h"

TargetRefusal CheckTargetPlacement(const ResolvedFolder& target, const ResolvedFolder& payload) {
  if (IsRootPath(target.path) || IsRootPath(target.finalPath)) return kTargetRoot;

  // The payload folder's parent is the current directory: holding it covers every folder above.
  if (IsSameOrInside(target.finalPath, payload.finalPath) ||
      (payload.parentFinalPath[0] != L'\0' &&
       IsSameOrInside(payload.parentFinalPath, target.finalPath))) {
    return kTargetSetupFolder;
  }
  // By identity: the target (or a folder above its missing part) is the payload or inside it,
  // or the existing target is the payload, the current directory or a folder above them.
  if (payload.chainLength > 0 && payload.chain[0].length == payload.length &&
      target.ChainHolds(payload.chain[0].index, payload.path)) {
    return kTargetSetupFolder;
  }
  if (target.exists && target.chainLength > 0 && target.chain[0].length == target.length &&
      payload.ChainHolds(target.chain[0].index, target.path)) {
    return kTargetSetupFolder;
  }

  if (target.isLink) return kTargetIsLink;
  return kTargetAccepted;
}

void ScanProtectedFolders(ProtectedFolderScan* scan) {
  LONG count = static_cast<LONG>(ProtectedFolderCount());
  for (LONG i = InterlockedIncrement(&scan->next) - 1; i < count && scan->refused == 0;
       i = InterlockedIncrement(&scan->next) - 1) {
    wchar_t path[MAX_PATH];
    if (!GetProtectedFolder(static_cast<size_t>(i), path)) continue;
    wchar_t finalPath[kFinalPathCapacity];
    if (!ResolveFinalPath(path, finalPath, kFinalPathCapacity)) continue;
    if (IsSameOrInside(finalPath, scan->target->finalPath)) InterlockedExchange(&scan->refused, 1);
  }
}
