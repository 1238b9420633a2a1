#include "install/transaction/ShellFileOperation.h"

#include <shellapi.h>

#include "common/BoundedString.h"
#include "common/SystemLibraries.h"

namespace {

// One path, cut to 259 characters, and two terminators.
constexpr size_t kFileListCapacity = 261;
constexpr FILEOP_FLAGS kFileOperationFlags = 0x0614;

// Fills `list` (kFileListCapacity, zero-filled) with `path`; false when it would be cut.
bool FillList(wchar_t* list, const wchar_t* path) {
  return bounded::Copy(list, kFileListCapacity - 1, path);
}

}  // namespace

int ShellCopy(const wchar_t* from, const wchar_t* to) {
  wchar_t fromList[kFileListCapacity] = {};
  wchar_t toList[kFileListCapacity] = {};
  if (!FillList(fromList, from) || !FillList(toList, to)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_COPY;
  operation.pFrom = fromList;
  operation.pTo = toList;
  operation.fFlags = kFileOperationFlags;
  return loaded::SHFileOperationW(&operation);
}
