#include "install/checks/ReplaceableTree.h"

#include "common/Handles.h"
#include "install/files/FinalPath.h"
#include "install/files/TreeWalk.h"

namespace {

struct TreeCheck {
  const ReplaceableTree* tree;
  WideText expected;        // the tree's final path and a separator; the relative path follows
  size_t expectedBase = 0;  // length of that prefix
  bool insideKept = false;  // the entry lies in a kept top-level entry
  InstallResult result;
};

// Opens `path` for deletion with no sharing and checks that it leads where it lies.
InstallResult CheckEntry(TreeCheck* check, const wchar_t* path, const wchar_t* relative,
                         size_t relativeLength, DWORD attributes) {
  bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  DWORD access = DELETE;
  if (!isFolder && !(attributes & FILE_ATTRIBUTE_READONLY)) access |= FILE_WRITE_DATA;
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  KernelHandle entry(CreateFileW(path, access, 0, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!entry.Valid()) return OpenFailure(GetLastError(), path);

  check->expected.Truncate(check->expectedBase);
  check->expected.Append(relative, relativeLength);
  wchar_t finalPath[kFinalPathCapacity];
  if (FinalPathOf(entry.Get(), finalPath, kFinalPathCapacity) && !check->expected.Failed() &&
      !SamePath(finalPath, check->expected.Get())) {
    return Refusal(kTargetHoldsLink, relative);
  }
  return InstallResult();
}

WalkNext VisitTreeEntry(void* context, const TreeEntry& entry) {
  TreeCheck* check = static_cast<TreeCheck*>(context);
  const ReplaceableTree& tree = *check->tree;
  const wchar_t* relative = entry.Relative();
  size_t relativeLength = entry.RelativeLength();
  bool topLevel = true;
  for (size_t i = 0; i < relativeLength; ++i) {
    if (relative[i] == L'\\') topLevel = false;
  }
  if (topLevel) check->insideKept = tree.kept != nullptr && tree.kept->Contains(relative);

  if (entry.IsLink()) {
    check->result = Refusal(kTargetHoldsLink, relative);
    return WalkNext::kStop;
  }
  if (!check->insideKept && tree.deletedAtLength > 0 &&
      tree.deletedAtLength + 1 + relativeLength >= MAX_PATH) {
    check->result = Refusal(kTargetPayloadPathTooLong);
    return WalkNext::kStop;
  }
  check->result = CheckEntry(check, entry.path->Get(), relative, relativeLength,
                             entry.data->dwFileAttributes);
  return check->result.Succeeded() ? WalkNext::kGoOn : WalkNext::kStop;
}

}  // namespace

InstallResult CheckReplaceableTree(const ReplaceableTree& tree) {
  TreeCheck check;
  check.tree = &tree;
  check.expected.Append(tree.finalPath);
  check.expected.Append(L"\\");
  if (check.expected.Failed()) return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
  check.expectedBase = check.expected.Length();

  DWORD error = WalkTree(tree.folder, VisitTreeEntry, &check);
  if (error == ERROR_CANCELLED) return check.result;
  if (error != ERROR_SUCCESS) return Win32Failure(error);

  // The folder itself last: the swap renames it.
  KernelHandle folder(CreateFileW(tree.folder, DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (!folder.Valid()) return OpenFailure(GetLastError(), tree.folder);
  return InstallResult();
}
