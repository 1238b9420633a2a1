// The folders an install must never replace: the system's own (Windows, system, Program Files,
// the users root and the profile) and the user's and all users' personal folders (Desktop,
// Documents, Downloads, Pictures, Music, Videos, application data, Start menu, Public,
// ProgramData). An install folder that is one of them, or that holds one, is refused; a folder
// inside one of them is allowed (such as "<local application data>\Quorvella").
#pragma once

#include <cstddef>

// Number of entries in the list; valid indexes are 0 to ProtectedFolderCount() - 1.
size_t ProtectedFolderCount();

// Writes the path of protected folder `index` into `path`, a buffer of MAX_PATH characters, as
// the system names it (it may not exist yet, and is not normalised: compare it after
// resolving). Returns false, with `path` empty, when the index is out of range or this Windows
// has no such folder (the Downloads and Public folders exist from Windows Vista on) or cannot
// name it.
bool GetProtectedFolder(size_t index, wchar_t* path);
