#include "install/EmojiFont.h"

#include <windows.h>

#include "common/BoundedString.h"
#include "common/Handles.h"

namespace {

// A bare name: the file is taken from the current directory, beside the payload folder, and the
// font list names it relative to the Fonts folder.
const wchar_t kFontFileName[] = L"NotoEmoji.ttf";
const wchar_t kFontsFolderSuffix[] = L"\\Fonts\\NotoEmoji.ttf";
const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Three blanks before "(TrueType)".
const wchar_t kFontValueName[] = L"Segoe UI Emoji   (TrueType)";

bool IsFile(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void InstallEmojiFont() {
  wchar_t destination[MAX_PATH] = {};
  UINT windowsLength = GetWindowsDirectoryW(destination, MAX_PATH);
  if (windowsLength == 0 || windowsLength >= MAX_PATH) return;
  // A cut destination would put the font under another name; skip the step instead.
  if (!bounded::Append(destination, kFontsFolderSuffix)) return;

  // Moved, not copied; a file of that name in the Fonts folder is replaced. The move fails when
  // an earlier install already took the file away.
  MoveFileExW(kFontFileName, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);

  // Whether moved now or left by an earlier install, only a font file that is in the Fonts folder
  // is loaded and listed, so the system's font list never names a missing file.
  if (!IsFile(destination)) return;
  AddFontResourceW(destination);

  // The key belongs to Windows: it is opened, never created.
  RegKey fonts;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, kFontsKey, fonts.Receive()) != ERROR_SUCCESS) return;
  RegSetValueExW(fonts.Get(), kFontValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFontFileName),
                 sizeof kFontFileName);  // 28 bytes: 13 characters and the terminator
}
