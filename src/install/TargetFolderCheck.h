// Checks of the install folder that need the file system and the system's own folders. Together
// with CheckTargetText they decide whether a run may clear and fill the folder.
#pragma once

#include <windows.h>

#include "install/TargetPathRules.h"

// Refuses a folder that is, or holds, a system folder (Windows, system, Program Files roots, the
// users root, the profile), or that is the current directory, the payload folder, inside the
// payload folder or a folder above it; and a folder where a payload file would get a path of
// MAX_PATH or more. Paths are compared in their full, long-name form without regard to case.
// `target` must have passed CheckTargetText; `payloadFolder` is the existing payload folder.
TargetRefusal CheckTargetPlacement(const wchar_t* target, const wchar_t* payloadFolder);

// Refuses what exists at `target` unless it is an empty folder or an earlier install (a folder
// whose top level holds chrome.exe). Nothing at `target` is accepted.
TargetRefusal CheckTargetContent(const wchar_t* target);

// Resolves `path` to the normalised full path with long names used for comparisons. `capacity`
// is in characters, terminator included. Returns false when the path cannot be resolved whole.
bool ResolveForComparison(const wchar_t* path, wchar_t* out, DWORD capacity);
