// Deletes and renames that check what they act on when they act: each entry is opened, its
// final path read through that handle and compared with where it lies, and the delete or
// rename goes through the same handle. So nothing is ever deleted or moved through a link,
// whatever changed in the folder since the run's checks: an entry that leads elsewhere is left
// where it is and named. (On Windows a link opened this way is the link itself, which leads
// nowhere else: it is deleted or moved as the link. Under Wine a Unix link leads to its target
// and is left.)
#pragma once

#include <windows.h>

#include "install/InstallResult.h"

// What a checked operation left where it was, and why; the first such entry.
struct LeftEntry {
  enum Reason {
    kNothing,
    kLink,       // the entry leads elsewhere than where it lies
    kNameTaken,  // a rename found an entry of that name at its destination: `other`
    kError,      // `error`
  };
  Reason why = kNothing;
  DWORD error = ERROR_SUCCESS;
  wchar_t path[MAX_PATH] = {};   // the entry left, cut to fit
  wchar_t other[MAX_PATH] = {};  // with kNameTaken: the entry in the way

  bool Any() const { return why != kNothing; }
  // True when waiting may clear it: something holds the entry for now.
  bool MayPass() const { return why == kError && IsInUseError(error); }
  // Keeps the first entry left; later ones are not recorded.
  void Note(Reason reason, DWORD code, const wchar_t* entry, const wchar_t* inTheWay = nullptr);
};

// The part of the run whose delete or move left an entry.
enum class LeftDuring {
  kSwap,           // the install folder set aside, the staged install put in its place
  kRecovery,       // what an ended run left beside the folder put right, before the checks
  kClearSetAside,  // the set-aside install cleared away after the swap
};

// The run's result for what a delete or move left: success when nothing. `detail` names the
// entry left, `otherDetail` the entry in its way, `win32Error` is Windows' error. Where the
// same entry left means another outcome to the user, the rule says why.
InstallResult LeftResult(const LeftEntry& left, LeftDuring during);

// How long an operation on entries that something holds is tried again, and the pause between
// tries: a virus scanner or an indexer lets go of a new file within seconds.
constexpr DWORD kInUseRetryMs = 5000;
constexpr DWORD kInUsePauseMs = 250;

// A test's hooks into the renames and deletes of a run: an error to fail a rename with, or
// ERROR_SUCCESS (InstallObserver::renameFault), and how long held entries are tried again
// (InstallObserver::inUseRetryMs).
struct RenameHook {
  void* context = nullptr;
  DWORD (*fault)(void* context, const wchar_t* from, const wchar_t* to) = nullptr;
  DWORD retryMs = kInUseRetryMs;
};

// Runs `operation` (returning a LeftEntry) until it leaves nothing, or leaves something waiting
// cannot clear, or `retryMs` have passed.
template <typename Operation>
LeftEntry RetryWhileInUse(Operation operation, DWORD retryMs = kInUseRetryMs) {
  DWORD start = GetTickCount();
  for (;;) {
    LeftEntry left = operation();
    if (!left.MayPass() || GetTickCount() - start >= retryMs) return left;
    Sleep(kInUsePauseMs);
  }
}

// Opens `path` to delete it, with DELETE, FILE_READ_ATTRIBUTES and `otherAccess`, sharing
// `share`, with `flags` (FILE_FLAG_BACKUP_SEMANTICS for a folder). It asks for
// FILE_WRITE_ATTRIBUTES too, which Windows needs to clear a read-only attribute; where that is
// refused it opens without (under Wine asking for it opens the Unix file for writing, which a
// read-only file refuses to any user but root, and Wine clears the attribute without it).
HANDLE OpenToDelete(const wchar_t* path, DWORD otherAccess, DWORD share, DWORD flags);

// Marks the entry open through `entry` (opened as OpenToDelete opens it, or with DELETE,
// FILE_READ_ATTRIBUTES and FILE_WRITE_ATTRIBUTES) for deletion: its name goes when the last
// handle to it closes, whatever its read-only, hidden or system attributes. A file with other
// names (hard links) keeps them with its attributes and content as they were: a read-only
// attribute cleared to delete the name is set again before this returns. Returns ERROR_SUCCESS
// or the error (ERROR_DIR_NOT_EMPTY for a folder that holds entries); after an error the entry
// is as it was.
DWORD DeleteThroughHandle(HANDLE entry);

// Deletes the file or folder `path`, whose final path must be `finalPath`, with everything in
// it, deepest first. A link found (or an entry whose final path cannot be read) is left with
// the folders that hold it; the walk goes on past whatever it could not delete. Returns the
// first entry left. A `path` that does not exist leaves nothing.
LeftEntry DeleteCheckedTree(const wchar_t* path, const wchar_t* finalPath);

// Renames the existing `from`, whose final path must be `fromFinal`, to the full path `to`,
// never replacing an entry there. `linkMayMove`: on Windows a link found at `from` is moved as
// the link; without it a link is left. Returns what it left (nothing on success).
LeftEntry RenameChecked(const wchar_t* from, const wchar_t* fromFinal, const wchar_t* to,
                        bool linkMayMove, const RenameHook& hook);
