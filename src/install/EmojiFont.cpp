#include "install/EmojiFont.h"

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "install/files/FinalPath.h"
#include "registry/RegistryPlace.h"

const wchar_t kFontsKeyPath[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

namespace {

// A bare name: the file is taken from the current directory, beside the payload folder, and the
// font list names it relative to the Fonts folder.
const wchar_t kFontFileName[] = L"NotoEmoji.ttf";
const wchar_t kFontsFolderSuffix[] = L"\\Fonts";
// Three blanks before "(TrueType)".
const wchar_t kFontValueName[] = L"Segoe UI Emoji   (TrueType)";

bool IsFile(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The font file of the distribution by its full path, where that can be had.
const wchar_t* SourcePath(wchar_t (&source)[MAX_PATH]) {
  DWORD length = GetFullPathNameW(kFontFileName, MAX_PATH, source, nullptr);
  return length != 0 && length < MAX_PATH ? source : kFontFileName;
}

// True when the distribution holds a font file to move: a file of that name lying there itself.
// A folder, or a link that leads elsewhere, is not moved: the move would take what it leads to
// out of its place and into the Fonts folder.
bool IsFontFileHere() {
  wchar_t source[MAX_PATH];
  const wchar_t* path = SourcePath(source);
  KernelHandle file(OpenToQuery(path));
  BY_HANDLE_FILE_INFORMATION information;
  return file.Valid() && GetFileInformationByHandle(file.Get(), &information) &&
         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && LiesAt(file.Get(), path);
}

// Reports the font file of the distribution as missing.
void ReportMissingSource(WriteFailures* failures) {
  wchar_t source[MAX_PATH];
  ReportWriteFailure(failures, SourcePath(source), ERROR_FILE_NOT_FOUND);
}

}  // namespace

bool FontsFolder(wchar_t (&folder)[MAX_PATH]) {
  UINT windowsLength = GetWindowsDirectoryW(folder, MAX_PATH);
  if (windowsLength == 0 || windowsLength >= MAX_PATH) return false;
  return bounded::Append(folder, kFontsFolderSuffix);
}

void InstallEmojiFont(WriteFailures* failures) {
  wchar_t destination[MAX_PATH] = {};
  // A cut destination would put the font under another name; skip the step instead.
  if (!FontsFolder(destination) || !bounded::Append(destination, L"\\") ||
      !bounded::Append(destination, kFontFileName)) {
    ReportWriteFailure(failures, destination[0] != L'\0' ? destination : kFontFileName,
                       ERROR_FILENAME_EXCED_RANGE);
    return;
  }

  // A folder (or a link to one) at the font's name in the Fonts folder is no font file to
  // replace: it is left as it is and reported as the name taken.
  DWORD inPlace = GetFileAttributesW(destination);
  if (inPlace != INVALID_FILE_ATTRIBUTES && (inPlace & FILE_ATTRIBUTE_DIRECTORY)) {
    ReportWriteFailure(failures, destination, ERROR_ALREADY_EXISTS);
    return;
  }

  // Moved, not copied; a file of that name in the Fonts folder is replaced. The move fails when
  // an earlier install already took the file away: that font is in place, and no failure.
  // A distribution whose font name is taken by a folder or a link has no font to move.
  bool here = IsFontFileHere();
  if (!here ||
      !MoveFileExW(kFontFileName, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    DWORD error = GetLastError();
    if (here && IsFile(kFontFileName)) {
      ReportWriteFailure(failures, destination, error);
    } else if (!IsFile(destination)) {
      ReportMissingSource(failures);
    }
  }

  // Whether moved now or left by an earlier install, only a font file that is in the Fonts folder
  // is loaded and listed, so the system's font list never names a missing file.
  if (!IsFile(destination)) return;
  AddFontResourceW(destination);

  // The key belongs to Windows: it is opened, never created.
  RegKey fonts;
  LONG opened = RegOpenKeyW(HKEY_LOCAL_MACHINE, kFontsKeyPath, fonts.Receive());
  if (opened != ERROR_SUCCESS) {
    ReportKeyFailure(failures, HKEY_LOCAL_MACHINE, kFontsKeyPath, opened);
    return;
  }
  LONG written = RegSetValueExW(fonts.Get(), kFontValueName, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(kFontFileName),
                                sizeof kFontFileName);  // 28 bytes: 13 characters and the terminator
  if (written != ERROR_SUCCESS) {
    ReportValueFailure(failures, HKEY_LOCAL_MACHINE, kFontsKeyPath, nullptr, kFontValueName,
                       written);
  }
}
