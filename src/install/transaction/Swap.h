// The swap of the earlier install and the staged one beside the install folder, and its end: the
// clearing of the set-aside install, which moves the user's entries across and deletes the rest.
// A run does both; the next run completes what an ended one left.
#pragma once

#include "install/InstallResult.h"
#include "install/checks/ResolvedFolder.h"
#include "install/files/CheckedDeleteAndRename.h"
#include "install/transaction/Marker.h"
#include "install/transaction/Staging.h"

// Moves the install folder aside to "<folder>.~old" (when `targetExists`) and the staged
// install into its place. Each rename checks that it moves the folder the run resolved, not a
// link, and is tried again while something holds the folder (on Windows a folder with a file
// open inside cannot be renamed). When the second rename fails, the earlier install is moved
// back. Returns:
// - success;
// - kInUse (refused for an entry held, or access denied) or kWin32Error: the install folder
//   holds the earlier install (or nothing) as before;
// - kRefused with kTargetIsLink: the install folder is no longer the folder the checks saw;
// - kNotSwapped: the earlier install could not be moved back either. It stays in
//   "<folder>.~old" and the new one in "<folder>.~new", for the next run to put in place.
InstallResult SwapInstalls(const ResolvedFolder& target, const StagingPaths& paths,
                           bool targetExists, const RenameHook& hook);

// After the swap: moves each entry of "<folder>.~old" that `owned` does not name (what the user has
// there now) into `installFolder`, except one under a name that the record of the install in
// `installFolder` lists (left, as kNameTaken naming that place), and deletes the entries `owned`
// names (when `owned.known` is false, those the record in `installFolder` lists) and then "<folder>.~old" itself, each entry
// checked as it goes. Never deletes an entry of the user's. Tried again while something holds an
// entry. Returns the first entry it left, or nothing when "<folder>.~old" is gone.
LeftEntry ClearSetAsideInstall(const wchar_t* installFolder, const StagingPaths& paths,
                            const OwnedEntries& owned, const RenameHook& hook);
