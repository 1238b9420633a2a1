#include "app/StartupMove.h"

#include <windows.h>
#include <shlobj.h>

#include "common/BoundedString.h"
#include "common/SystemLibraries.h"

namespace {

// GetTempPathW's text ends with a backslash, so the source has two before the name; Windows
// reads that the same as one.
constexpr wchar_t kItemSuffix[] = L"\\Quorvella";

}  // namespace

void MoveTemporaryItemToAppData() {
  wchar_t source[MAX_PATH] = {};
  wchar_t destination[MAX_PATH] = {};

  // A cut path would name another item, at worst the temporary folder itself: move nothing then.
  DWORD tempLength = GetTempPathW(MAX_PATH, source);
  if (tempLength == 0 || tempLength >= MAX_PATH) return;
  if (!bounded::Append(source, MAX_PATH, kItemSuffix)) return;

  if (loaded::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                               destination) != S_OK ||
      destination[0] == L'\0') {
    return;
  }
  if (!bounded::Append(destination, MAX_PATH, kItemSuffix)) return;

  MoveFileExW(source, destination, MOVEFILE_COPY_ALLOWED);
}
