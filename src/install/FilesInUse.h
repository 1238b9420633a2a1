// Finds out, before anything is deleted, whether a folder tree can be deleted whole.
#pragma once

// True when every file and folder of the tree at `folder` (the folder itself included) can be
// opened for deletion with no other handle open on it: no process holds a file of it open, a
// running program's image included. The shell's delete stops at the first file in use and
// leaves the tree half deleted; checking first keeps an earlier install whole instead, so the
// user can close the browser and try again. Reparse points are checked, not followed.
bool IsTreeFreeToDelete(const wchar_t* folder);
