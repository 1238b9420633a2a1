#include "install/files/CheckedDeleteAndRename.h"

#include <cstddef>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "common/WideText.h"
#include "install/files/FinalPath.h"

namespace {

// Under Wine no path length is enforced; a delete stops at this depth of text rather than
// recurse into a tree Windows could not hold.
constexpr size_t kLongestDeletedPath = 1024;

// The file information calls of ntdll, which exist on every Windows NT: they delete and rename
// through a handle also where kernel32's SetFileInformationByHandle (Vista on) is missing.
struct IoStatus {
  LONG_PTR status;
  ULONG_PTR information;
};
using SetInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
using StatusToError = ULONG(WINAPI*)(LONG);
constexpr int kFileBasicInformation = 4;
constexpr int kFileRenameInformation = 10;
constexpr int kFileDispositionInformation = 13;
constexpr int kFileDispositionInformationEx = 64;
constexpr ULONG kDispositionDelete = 0x1;
constexpr ULONG kDispositionIgnoreReadOnly = 0x10;

// The attributes a file's basic information sets.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct BasicInformation {
  LARGE_INTEGER creationTime;  // 0: unchanged
  LARGE_INTEGER lastAccessTime;
  LARGE_INTEGER lastWriteTime;
  LARGE_INTEGER changeTime;
  ULONG attributes;
};
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG nameBytes;
  WCHAR name[1];  // the destination's NT path, nameBytes long, not terminated
};

template <typename Function>
Function NtFunction(const char* name) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)));
}

// Sets file information of `handle`; returns ERROR_SUCCESS or the Win32 error of the status.
DWORD SetInformation(HANDLE handle, void* information, ULONG bytes, int informationClass) {
  SetInformationFile set = NtFunction<SetInformationFile>("NtSetInformationFile");
  StatusToError toError = NtFunction<StatusToError>("RtlNtStatusToDosError");
  if (set == nullptr || toError == nullptr) return ERROR_PROC_NOT_FOUND;
  IoStatus io = {};
  LONG status = set(handle, &io, information, bytes, informationClass);
  return status >= 0 ? ERROR_SUCCESS : toError(status);
}

// Opens `path` to rename it: sharing everything, so that opening fails only where another
// program holds the entry without sharing its deletion; a Windows link is opened as the link
// itself. A rename needs DELETE access alone, also for a read-only entry.
HANDLE OpenToRename(const wchar_t* path, bool isFolder) {
  return CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0),
                     nullptr);
}

// Opens the folder `path` to read where it leads, sharing everything; a Windows link is opened
// as the link itself.
HANDLE OpenToQueryItself(const wchar_t* path) {
  return CreateFileW(path, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// True when the opened entry is the one at `expected`. Where Windows cannot tell final paths
// (before Vista) the reparse flag of the listing is all there is, and the entry counts as
// where it lies; where it can but the path cannot be read, the entry does not.
bool LeadsWhereItLies(HANDLE entry, const wchar_t* expected) {
  if (!FinalPathsAvailable()) return true;
  wchar_t finalPath[kFinalPathCapacity];
  return FinalPathOf(entry, finalPath, kFinalPathCapacity) && SamePath(finalPath, expected);
}

}  // namespace

namespace {

// Sets the entry's settable attributes to those of `attributes`.
DWORD SetAttributes(HANDLE entry, DWORD attributes) {
  BasicInformation basic = {};
  basic.attributes = attributes & kSettableAttributes;
  if (basic.attributes == 0) basic.attributes = FILE_ATTRIBUTE_NORMAL;
  return SetInformation(entry, &basic, sizeof basic, kFileBasicInformation);
}

DWORD SetDeletion(HANDLE entry, bool deleteIt) {
  BOOLEAN disposition = deleteIt ? TRUE : FALSE;
  return SetInformation(entry, &disposition, sizeof disposition, kFileDispositionInformation);
}

}  // namespace

HANDLE OpenToDelete(const wchar_t* path, DWORD otherAccess, DWORD share, DWORD flags) {
  DWORD access = DELETE | FILE_READ_ATTRIBUTES | otherAccess;
  HANDLE entry = CreateFileW(path, access | FILE_WRITE_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                             flags, nullptr);
  if (entry != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return entry;
  return CreateFileW(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

DWORD DeleteThroughHandle(HANDLE entry) {
  // From Windows 10 1809 on the delete itself passes over a read-only attribute, and nothing of
  // the file changes. Earlier Windows and Wine refuse this form.
  ULONG flags = kDispositionDelete | kDispositionIgnoreReadOnly;
  if (SetInformation(entry, &flags, sizeof flags, kFileDispositionInformationEx) ==
      ERROR_SUCCESS) {
    return ERROR_SUCCESS;
  }
  DWORD error = SetDeletion(entry, true);
  // A read-only entry is refused with access denied until the attribute is cleared.
  BY_HANDLE_FILE_INFORMATION file;
  if (error != ERROR_ACCESS_DENIED || !GetFileInformationByHandle(entry, &file) ||
      !(file.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return error;
  }
  DWORD attributes = file.dwFileAttributes;
  error = SetAttributes(entry, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (error != ERROR_SUCCESS) return error;
  error = SetDeletion(entry, true);
  // The attributes belong to the file, not to the name: a file that keeps other names gets its
  // read-only attribute back, as does one whose delete failed.
  bool keepsOtherNames = file.nNumberOfLinks > 1 && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (error == ERROR_SUCCESS && !keepsOtherNames) return ERROR_SUCCESS;
  DWORD restored = SetAttributes(entry, attributes);
  if (error != ERROR_SUCCESS || restored == ERROR_SUCCESS) return error;
  // Deleting the name would leave the other names changed: the name stays instead.
  (void)SetDeletion(entry, false);
  return restored;
}

namespace {

// The NT form of the full path `path` ("\??\C:\..." or "\??\UNC\server\share\...").
bool AppendNtPath(const wchar_t* path, WideText* out) {
  if (path[0] == L'\\' && path[1] == L'\\') {
    out->Append(L"\\??\\UNC\\");
    out->Append(path + 2);
  } else {
    out->Append(L"\\??\\");
    out->Append(path);
  }
  return !out->Failed();
}

// Renames the opened entry to the full path `to`, never over an existing entry.
DWORD RenameThroughHandle(HANDLE entry, const wchar_t* to) {
  WideText ntPath;
  if (!AppendNtPath(to, &ntPath)) return ERROR_NOT_ENOUGH_MEMORY;
  ULONG nameBytes = static_cast<ULONG>(ntPath.Length() * sizeof(wchar_t));
  ULONG bytes = static_cast<ULONG>(offsetof(RenameInformation, name)) + nameBytes;
  HeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  if (!block.Valid()) return ERROR_NOT_ENOUGH_MEMORY;
  RenameInformation* rename = static_cast<RenameInformation*>(block.Get());
  rename->replaceIfExists = FALSE;
  rename->rootDirectory = nullptr;
  rename->nameBytes = nameBytes;
  const wchar_t* text = ntPath.Get();
  for (size_t i = 0; i < ntPath.Length(); ++i) rename->name[i] = text[i];
  return SetInformation(entry, rename, bytes, kFileRenameInformation);
}

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

struct TreeDelete {
  WideText path;      // the entry at hand
  WideText expected;  // where it must lead
  LeftEntry left;
};

void DeleteEntry(TreeDelete* tree, DWORD attributes);

// Deletes what the folder at tree->path holds; leaves both texts as it found them.
void DeleteChildren(TreeDelete* tree) {
  size_t pathLength = tree->path.Length();
  size_t expectedLength = tree->expected.Length();
  if (pathLength > kLongestDeletedPath) {
    tree->left.Note(LeftEntry::kError, ERROR_FILENAME_EXCED_RANGE, tree->path.Get());
    return;
  }
  tree->path.Append(L"\\*");
  if (tree->path.Failed()) {
    tree->left.Note(LeftEntry::kError, ERROR_NOT_ENOUGH_MEMORY, L"");
    return;
  }
  WIN32_FIND_DATAW data;
  FindHandle search(FindFirstFileW(tree->path.Get(), &data));
  tree->path.Truncate(pathLength);
  if (!search.Valid()) {
    DWORD error = GetLastError();
    if (!IsGoneError(error)) tree->left.Note(LeftEntry::kError, error, tree->path.Get());
    return;
  }
  do {
    if (IsDotEntry(data.cFileName)) continue;
    tree->path.Append(L"\\");
    tree->path.Append(data.cFileName);
    tree->expected.Append(L"\\");
    tree->expected.Append(data.cFileName);
    if (tree->path.Failed() || tree->expected.Failed()) {
      tree->left.Note(LeftEntry::kError, ERROR_NOT_ENOUGH_MEMORY, L"");
      return;
    }
    DeleteEntry(tree, data.dwFileAttributes);
    tree->path.Truncate(pathLength);
    tree->expected.Truncate(expectedLength);
  } while (FindNextFileW(search.Get(), &data));
}

// Opens the entry at tree->path with `open` and checks that it leads where it lies; notes what
// stands in the way. An entry that is gone needs nothing more.
bool OpenChecked(TreeDelete* tree, HANDLE opened, KernelHandle* entry) {
  entry->Reset(opened);
  if (!entry->Valid()) {
    DWORD error = GetLastError();
    if (!IsGoneError(error)) tree->left.Note(LeftEntry::kError, error, tree->path.Get());
    return false;
  }
  if (!LeadsWhereItLies(entry->Get(), tree->expected.Get())) {
    tree->left.Note(LeftEntry::kLink, ERROR_SUCCESS, tree->path.Get());
    return false;
  }
  return true;
}

// Deletes the entry at tree->path, a folder after what it holds. A folder is listed while this
// run holds it open for queries only (a listing may not share a folder someone holds open for
// deletion), then opened again, checked again and deleted. A Windows link opened as itself is
// not gone into: deleting it deletes the link.
void DeleteEntry(TreeDelete* tree, DWORD attributes) {
  bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isFolder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    KernelHandle folder;
    if (!OpenChecked(tree, OpenToQueryItself(tree->path.Get()), &folder)) return;
    DeleteChildren(tree);
  }
  KernelHandle entry;
  HANDLE opened = OpenToDelete(tree->path.Get(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               FILE_FLAG_OPEN_REPARSE_POINT |
                                   (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0));
  if (!OpenChecked(tree, opened, &entry)) return;
  DWORD error = DeleteThroughHandle(entry.Get());
  // A folder that still holds what was left in it is no entry of its own to name.
  if (error != ERROR_SUCCESS && !(error == ERROR_DIR_NOT_EMPTY && tree->left.Any())) {
    tree->left.Note(LeftEntry::kError, error, tree->path.Get());
  }
}

}  // namespace

void LeftEntry::Note(Reason reason, DWORD code, const wchar_t* entry, const wchar_t* inTheWay) {
  if (Any()) return;
  why = reason;
  error = code;
  (void)bounded::Copy(path, entry);
  if (inTheWay != nullptr) (void)bounded::Copy(other, inTheWay);
}

LeftEntry DeleteCheckedTree(const wchar_t* path, const wchar_t* finalPath) {
  TreeDelete tree;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (!IsGoneError(error)) tree.left.Note(LeftEntry::kError, error, path);
    return tree.left;
  }
  tree.path.Append(path);
  tree.expected.Append(finalPath);
  if (tree.path.Failed() || tree.expected.Failed()) {
    tree.left.Note(LeftEntry::kError, ERROR_NOT_ENOUGH_MEMORY, path);
    return tree.left;
  }
  DeleteEntry(&tree, attributes);
  return tree.left;
}

InstallResult LeftResult(const LeftEntry& left, LeftDuring during) {
  InstallResult result;
  if (!left.Any()) return result;
  if (during == LeftDuring::kClearSetAside) {
    // The new install is in place already: nothing is refused any more. What is left stays
    // beside it, and the box says why, so the user can mend it before the next run finishes.
    result = StatusResult(InstallStatus::kUnfinished);
    if (left.why == LeftEntry::kLink) result.leftBecause = LeftReason::kLink;
    if (left.why == LeftEntry::kNameTaken) result.leftBecause = LeftReason::kNameTaken;
  } else if (left.why == LeftEntry::kLink) {
    // The swap moves the install folder and the set-aside install whole: a link there is the
    // folder itself, and another folder is the way on. The recovery's link is one entry inside
    // what an ended run left, for the user to move or delete before the same folder is used.
    result = Refusal(during == LeftDuring::kSwap ? kTargetIsLink : kTargetHoldsLink);
  } else if (left.why == LeftEntry::kNameTaken && during == LeftDuring::kRecovery) {
    // An entry of the user's that cannot go back: the user moves or renames it, then runs again.
    result = Refusal(kTargetKeptEntryLeftAside);
  } else if (IsHeldError(left.error) ||
             (during == LeftDuring::kSwap && left.error == ERROR_ACCESS_DENIED)) {
    // The swap renames folders this run has just written beside: access denied there is
    // Windows refusing to rename a folder with a running program's file inside. The recovery
    // works on what an ended run left, perhaps a run with other rights: access denied there
    // may be rights the user lacks, which closing the browser does not cure, so it stays an
    // error with its code.
    result = StatusResult(InstallStatus::kInUse);
  } else {
    // In the swap a name taken is the install folder made again meanwhile: an error.
    result = StatusResult(InstallStatus::kWin32Error);
  }
  result.win32Error = left.error;
  (void)bounded::Copy(result.detail, left.path);
  (void)bounded::Copy(result.otherDetail, left.other);
  return result;
}

LeftEntry RenameChecked(const wchar_t* from, const wchar_t* fromFinal, const wchar_t* to,
                        bool linkMayMove, const RenameHook& hook) {
  LeftEntry left;
  DWORD attributes = GetFileAttributesW(from);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    left.Note(LeftEntry::kError, GetLastError(), from);
    return left;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !linkMayMove) {
    left.Note(LeftEntry::kLink, ERROR_SUCCESS, from);
    return left;
  }
  KernelHandle entry(OpenToRename(from, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0));
  if (!entry.Valid()) {
    left.Note(LeftEntry::kError, GetLastError(), from);
    return left;
  }
  if (!LeadsWhereItLies(entry.Get(), fromFinal)) {
    left.Note(LeftEntry::kLink, ERROR_SUCCESS, from);
    return left;
  }
  DWORD error = hook.fault != nullptr ? hook.fault(hook.context, from, to) : ERROR_SUCCESS;
  if (error == ERROR_SUCCESS) error = RenameThroughHandle(entry.Get(), to);
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    left.Note(LeftEntry::kNameTaken, error, from, to);
  } else if (error != ERROR_SUCCESS) {
    left.Note(LeftEntry::kError, error, from);
  }
  return left;
}
