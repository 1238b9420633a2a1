// Checks of where the install folder lies, on its resolved value: not a root, not a link, not a
// protected folder nor a folder holding one, not the folder setup runs from, its payload folder,
// inside that payload folder or above it. Together with CheckTargetText they decide whether a
// run may put anything there. They read only.
#pragma once

#include <windows.h>

#include "install/checks/ResolvedFolder.h"
#include "install/checks/TargetPathRules.h"

// Refuses a root, a target that is itself a link, and a target that is the payload folder,
// inside it, the current directory or a folder holding it: by final path (another drive letter
// or share name for the same folder leads to the same final path) and by file identity.
// `payload` is the resolved payload folder; its parent is the current directory.
TargetRefusal CheckTargetPlacement(const ResolvedFolder& target, const ResolvedFolder& payload);

// The check against the protected folders (ProtectedFolders.h): the target must not be one nor
// hold one, comparing final paths. Reading the system's folders is slow under Wine, so the
// check is shared out: every thread that calls ScanProtectedFolders takes folders off the list
// until none is left or one refuses the target.
struct ProtectedFolderScan {
  const ResolvedFolder* target = nullptr;
  volatile LONG next = 0;     // the next folder to look at
  volatile LONG refused = 0;  // 1: kTargetSystemFolder
};

// Takes part in the scan; read `refused` after every thread taking part has returned.
void ScanProtectedFolders(ProtectedFolderScan* scan);
