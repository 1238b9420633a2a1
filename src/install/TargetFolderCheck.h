// Checks of where the install folder lies, on its resolved value: not a root, not a link, not a
// protected folder nor a folder holding one, not the folder setup runs from, its payload folder,
// inside that payload folder or above it. Together with CheckTargetText they decide whether a
// run may put anything there. They read only.
#pragma once

#include "install/ResolvedTarget.h"
#include "install/TargetPathRules.h"

// Refuses a root, a target that is itself a link, and a target that is the payload folder,
// inside it, the current directory or a folder holding it: by final path (another drive letter
// or share name for the same folder leads to the same final path) and by file identity.
// `payload` is the resolved payload folder; its parent is the current directory.
TargetRefusal CheckTargetPlacement(const ResolvedTarget& target, const ResolvedTarget& payload);

// Refuses a target that is one of the protected folders (ProtectedFolders.h) or holds one,
// comparing final paths. Reads the system's folders: it may run on a thread of its own.
TargetRefusal CheckProtectedFolders(const ResolvedTarget& target);
