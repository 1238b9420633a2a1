// The checks of a run, before anything changes on the disk. Each reads only; together they
// decide whether the run may go on.
#pragma once

#include "install/InstallResult.h"
#include "install/RunState.h"

// Whether setup may work in the install folder at all: the folder text's rules, the payload
// folder in the current directory, the folder resolved, its place (not a drive that does not
// exist, a root, a link, the distribution or a folder holding it, a protected folder or a
// folder holding one) and the names beside it worked out. Fills state->source, target, volume
// and paths. The run's helper takes its share of the protected folders.
InstallResult CheckInstallFolder(RunState* state);

// Everything else, once any ended run has been put right: what is at the install folder
// (EarlierInstall.h), the payload walked and its paths in the staged install, the user's
// entries against the payload's names, the free space. Fills state->payload and earlier. The
// run's helper walks the payload while this thread looks at the earlier install, when it is
// free to; else this thread walks it afterwards.
InstallResult CheckEarlierInstallAndPayload(RunState* state);

// Whether the drive of the install folder has room for a payload of `payloadBytes` (each file
// rounded up to whole clusters) and setup's own small files: kNotEnoughSpace with both figures
// when it has not. A drive whose free space cannot be read passes. Read before the copy, and
// again after a copy that stopped short, to tell a full drive from another failure.
InstallResult CheckFreeSpace(const VolumeFacts& volume, ULONGLONG payloadBytes);
