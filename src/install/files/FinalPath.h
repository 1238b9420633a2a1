// Where a path really leads: the final path of an opened file or folder (links resolved, another
// drive letter or share name for the same folder folded into one name) and its file identity.
#pragma once

#include <windows.h>

#include <cstddef>

// Capacity in characters of a final path buffer. A final path may be longer than the name it
// was opened by (a link may lead deep into another volume).
constexpr size_t kFinalPathCapacity = 1024;

// A file's index on its volume: equal for every name of the same file or folder on one volume.
// Asking for the volume too costs a volume query each time under Wine, so SameVolume confirms it
// only where two indexes are equal.
using FileIndex = ULONGLONG;

// Opens an existing file or folder to ask where it leads: no access to its content, sharing
// everything, links followed. Returns INVALID_HANDLE_VALUE (last error set) on failure.
HANDLE OpenToQuery(const wchar_t* path);

// The final path of the open `handle` in the form the target rules compare: "C:\..." or
// "\\server\share\...", normalised, no trailing separator ("\\?\unix\..." for a place outside
// every drive stays as Windows gives it). False when Windows cannot tell (before Vista) or it
// does not fit `capacity` characters.
bool FinalPathOf(HANDLE handle, wchar_t* out, size_t capacity);

// True when this Windows can tell final paths (Vista on).
bool FinalPathsAvailable();

// The file index of the open `handle`. False when it cannot be read or is 0, as FAT volumes and
// network shares may report for every file: such a file has no identity to compare, and only
// its final path can tell it apart.
bool IndexOf(HANDLE handle, FileIndex* index);

// True when the existing `a` and `b` lie on the same volume (equal volume serial numbers).
bool SameVolume(const wchar_t* a, const wchar_t* b);

// The final path of `path`, which need not exist: the final path of its deepest existing part
// followed by the rest of its normalised full path. Falls back to the normalised full path when
// no part can be opened. False when `path` is not absolute or the result does not fit.
bool ResolveFinalPath(const wchar_t* path, wchar_t* out, size_t capacity);

// True when the open `handle` is the entry at the full path `path` itself, not one that a link
// there leads to: its final path is the final path of `path`'s folder followed by `path`'s name.
// True where Windows cannot tell final paths (before Vista).
bool LiesAt(HANDLE handle, const wchar_t* path);

// True when the two normalised paths name the same path, without regard to case.
bool SamePath(const wchar_t* a, const wchar_t* b);

// Copies the first `length` characters of `path` into `out` as a path that can be opened: a
// drive or share root ("C:") gets its separator back; `isRoot` (may be null) says whether it is
// one. False when it does not fit.
bool OpenablePrefix(const wchar_t* path, size_t length, wchar_t* out, size_t capacity,
                    bool* isRoot = nullptr);
