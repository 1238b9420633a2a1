// The default install folder: the Program Files folder followed by "\Quorvella".
#pragma once

#include <cstddef>

// Fills `buffer` (capacity in characters, at least MAX_PATH) with the default install folder.
// Returns false, with `buffer` empty, when the Program Files folder cannot be obtained or the
// whole text does not fit: a cut text would name another folder.
bool BuildDefaultInstallFolder(wchar_t* buffer, size_t capacity);
