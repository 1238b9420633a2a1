// Why a run refuses to work in the install folder: the folder text, the folder and the earlier
// install found unusable before anything changes, what the recovery of an ended run may not
// touch, and the swap finding the install folder a link. Each has its reason in the refusal
// box (src/app/InstallMessages.cpp). Values are stable: tests and messages refer to them.
#pragma once

enum TargetRefusal {
  kTargetAccepted = 0,
  kTargetEmpty,
  kTargetTooLong,            // a path derived from it would be cut
  kTargetNotAbsolute,        // neither "X:\..." nor "\\server\share\..."
  kTargetBadCharacters,      // characters a Windows path cannot hold, wildcards included
  kTargetRoot,               // a drive or share root
  kTargetSystemFolder,       // a Windows, Program Files or profile folder, or a folder holding one
  kTargetSetupFolder,        // the current directory, the payload folder, inside it or above it
  kTargetPayloadPathTooLong, // a payload file would land at a path of MAX_PATH or more
  kTargetNotEarlierInstall,  // a non-empty folder that is not an earlier install
  kTargetIsFile,             // a file, not a folder
  kTargetBadComponentEnd,    // a folder name ends in a blank or a dot, which Windows drops
  kTargetDeviceName,         // a folder name is a device name (CON, NUL, COM1...)
  kTargetIsLink,             // the folder itself is a link to another place
  kTargetHoldsLink,          // the earlier install holds a link: `detail` names it
  kTargetKeptEntryClash,     // an entry the user put there has a payload entry's name: `detail`
  kTargetWorkFolderInTheWay, // a name setup works under beside it is taken: `detail` names it
  kTargetNoSuchDrive,        // the drive or network share does not exist or cannot be reached
  kTargetRecordUnreadable,   // the earlier install's record cannot be read as one: `detail`
  // Something setup did not make stands in the install folder's place while the installs an
  // ended run set aside wait beside it: `detail` names the folder.
  kTargetNotSetupsInstall,
  // An entry of the user's, set aside by an ended run, cannot go back: an entry of that name is
  // there again, or the install's record lists one. `detail` is where it waits, `otherDetail`
  // the place it would take.
  kTargetKeptEntryLeftAside,
  // A part of the path that exists is a file, not a folder: `detail` names it.
  kTargetUnderFile,
  // A folder name ends in .~new, .~old or .~setup, the names of setup's own work folders
  // beside an install folder.
  kTargetSetupWorkName,
};

// The last refusal: a test walks every one up to it for its text.
constexpr TargetRefusal kLastTargetRefusal = kTargetSetupWorkName;
