// What a run works out in its checks and carries through its steps: one value that every step
// reads, so that no step derives the folders again from their texts.
#pragma once

#include <windows.h>

#include "common/WriteFailures.h"
#include "install/InstallRun.h"
#include "install/RunHelperThread.h"
#include "install/checks/EarlierInstall.h"
#include "install/checks/PayloadWalk.h"
#include "install/checks/ResolvedFolder.h"
#include "install/files/CheckedDeleteAndRename.h"
#include "install/transaction/Staging.h"

// The payload folder and the shell copy's source: before Vista the shell copies the payload
// folder itself into the missing staging folder; from Vista on it copies the folder's contents.
struct PayloadSource {
  wchar_t folder[MAX_PATH] = {};
  wchar_t copySource[MAX_PATH] = {};
};

// An existing folder on the target's volume, and the volume's allocation unit.
struct VolumeFacts {
  wchar_t folder[MAX_PATH] = {};
  DWORD clusterBytes = 0;
};

struct RunState {
  RunState(const InstallRequest& runRequest, const InstallObserver& runObserver)
      : request(runRequest), observer(runObserver), staging(target, paths), helper(runRequest) {
    renameHook.context = runObserver.context;
    renameHook.fault = runObserver.renameFault;
    if (runObserver.inUseRetryMs != 0) renameHook.retryMs = runObserver.inUseRetryMs;
    failures.context = runObserver.context;
    failures.failed = runObserver.writeFailed;
  }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  const InstallRequest& request;
  const InstallObserver& observer;
  RenameHook renameHook;
  PayloadSource source;
  ResolvedFolder target;
  StagingPaths paths;
  VolumeFacts volume;
  PayloadFacts payload;
  EarlierInstall earlier;
  Staging staging;
  // What the registration, the font and the shortcuts could not write.
  WriteFailures failures;
  // Declared last, so that it stops before anything it works on goes.
  RunHelperThread helper;
};
