// The rules an install folder text must meet before setup deletes or copies anything there.
//
// This part makes no Windows calls (it also builds with the host compiler); the checks that need
// the file system and the system's folders are in TargetFolderCheck.h.
#pragma once

#include <cstddef>

#include "install/TargetRefusal.h"

// The longest target text: the quoted uninstaller path `"{folder}\uninstall.exe"` is the longest
// text derived from it and must fit a 260-character buffer with its terminator.
constexpr size_t kMaxTargetLength = 259 - 16;

// Checks the text alone: empty, too long, bad characters, not absolute, a folder name that is a
// device name (such as "CON", "nul.txt" or "COM1 "), that ends in a blank or a dot (such as
// "New " or "D..") or that ends in one of setup's work names (".~new", ".~old", ".~setup", in
// any case), a root (after `.` and `..` are resolved). The server and share of a network
// path are not folder names here; `.` and `..` components are path syntax, not names. Returns
// kTargetAccepted when none applies.
TargetRefusal CheckTargetText(const wchar_t* target);

// True when a folder name of `path` (a full or final path; every component counts) ends in one
// of setup's work names, in any case.
bool NamesSetupWorkFolder(const wchar_t* path);

// True for the characters that separate the parts of a path.
inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// True for the letters a drive may have.
inline bool IsDriveLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Normalises an absolute path for comparison: "/" becomes "\", repeated separators collapse,
// `.` and `..` components are resolved (never above the root), trailing dots and blanks of each
// component are dropped as Windows drops them, and no trailing separator remains. The root is
// kept as "X:" or "\\server\share". Returns false when `path` is not absolute or `out` (capacity
// in characters, terminator included) is too small; `out` is then empty.
bool NormalizeAbsolutePath(const wchar_t* path, wchar_t* out, size_t capacity);

// True when the normalised path `inner` is `outer` or lies inside it, comparing without regard
// to case as Windows compares file names.
bool IsSameOrInside(const wchar_t* inner, const wchar_t* outer);

// True when the first `length` characters of `a` and `b` are the same without regard to case,
// as Windows compares file names.
bool SameTextNoCase(const wchar_t* a, const wchar_t* b, size_t length);

// `c` folded as Windows folds file names for comparing them without regard to case.
wchar_t FoldNameCase(wchar_t c);

// True when the normalised path is a drive or share root.
bool IsRootPath(const wchar_t* normalized);

// Length of the parent of path[0, length): up to its last separator, or 0 when it holds none.
size_t ParentLength(const wchar_t* path, size_t length);
