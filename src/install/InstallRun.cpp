#include "install/InstallRun.h"

#include <commctrl.h>
#include <shellapi.h>

#include "common/BoundedString.h"
#include "common/WideText.h"
#include "install/EmojiFont.h"
#include "install/FilesInUse.h"
#include "install/InstallState.h"
#include "install/Shortcuts.h"
#include "install/TargetFolderCheck.h"
#include "registry/RegisterBrowser.h"
#include "registry/RemovePreviousRegistrations.h"

namespace {

// The double-terminated lists the shell file operation takes: one path, cut to 259 characters.
constexpr size_t kFileListCapacity = 261;

// First build of Windows 8; older systems register the browser under HKEY_LOCAL_MACHINE.
constexpr DWORD kFirstPerUserRegistrationBuild = 9200;

// FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI; no FOF_ALLOWUNDO, so what
// the delete removes does not go to the Recycle Bin.
constexpr FILEOP_FLAGS kFileOperationFlags = 0x0614;

const wchar_t kClearingFailedText[] =
    L"Clearing of target directory failed. Quorvella is likely running or a file permission "
    L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, close "
    L"them and try again.";

void SetProgress(int position) {
  SendMessageW(g_progressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// "Error. Win32 error code is " and the decimal error code, in a box captioned "Error".
void ReportWin32Error(HWND owner, DWORD error) {
  WideText text(L"Error. Win32 error code is ");
  text.AppendDecimal(error);
  MessageBoxW(owner, text.Get(), L"Error", MB_ICONERROR);
}

int FailWithWin32Error(HWND owner, DWORD error) {
  ReportWin32Error(owner, error);
  SetProgress(0);
  return 0;
}

int FailWithRefusal(HWND owner, const wchar_t* targetFolder, TargetRefusal refusal) {
  ShowTargetRefusal(owner, targetFolder, refusal);
  SetProgress(0);
  return 0;
}

// Checks that `payloadFolder` is a folder whose top level holds chrome.exe. On failure the
// thread's last error tells why.
bool IsPayloadFolder(const wchar_t* payloadFolder) {
  DWORD attributes = GetFileAttributesW(payloadFolder);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  wchar_t browser[MAX_PATH] = {};
  if (!bounded::Compose(browser, MAX_PATH, payloadFolder, L"\\chrome.exe")) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  attributes = GetFileAttributesW(browser);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// Major version of the running Windows, the low byte of GetVersion's result.
DWORD WindowsMajorVersion() {
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
  return GetVersion() & 0xFF;
}

DWORD WindowsBuildNumber() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
  GetVersionExW(&version);
  return version.dwBuildNumber;
}

}  // namespace

RegistryRoots ComputeRegistryRoots(int perUser, DWORD buildNumber) {
  RegistryRoots roots;
  roots.scopeRoot = perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  roots.registrationRoot =
      buildNumber < kFirstPerUserRegistrationBuild ? HKEY_LOCAL_MACHINE : roots.scopeRoot;
  return roots;
}

int RunInstall(HWND owner, const wchar_t* targetFolder, int installEmojiFont, int createShortcuts,
               int noRegistryWrites, int stillwrenMode, int classicTheme) {
  wchar_t targetList[kFileListCapacity] = {};
  wchar_t sourceList[kFileListCapacity] = {};
  SetProgress(10);

  RegistryRoots roots = ComputeRegistryRoots(g_perUser, WindowsBuildNumber());

  // Nothing is deleted or copied before the target folder and the payload have been checked.
  TargetRefusal refusal = CheckTargetText(targetFolder);
  if (refusal != kTargetAccepted) return FailWithRefusal(owner, targetFolder, refusal);

  // The current directory holds the payload folder. The list keeps one character for the second
  // terminator, so a path that reaches it would be cut.
  DWORD directoryLength = GetCurrentDirectoryW(MAX_PATH, sourceList);
  if (directoryLength == 0) return FailWithWin32Error(owner, GetLastError());
  if (directoryLength >= MAX_PATH) return FailWithWin32Error(owner, ERROR_FILENAME_EXCED_RANGE);
  wchar_t payloadFolder[MAX_PATH] = {};
  if (!bounded::Compose(payloadFolder, MAX_PATH, sourceList, L"\\Quorvella")) {
    return FailWithWin32Error(owner, ERROR_FILENAME_EXCED_RANGE);
  }
  if (!IsPayloadFolder(payloadFolder)) return FailWithWin32Error(owner, GetLastError());

  // Before Vista the shell copies the payload folder itself into the (cleared, so missing)
  // target; from Vista on it copies the folder's contents.
  const wchar_t* payloadSuffix = WindowsMajorVersion() < 6 ? L"\\Quorvella" : L"\\Quorvella\\*";
  if (!bounded::Append(sourceList, kFileListCapacity - 1, payloadSuffix)) {
    return FailWithWin32Error(owner, ERROR_FILENAME_EXCED_RANGE);
  }

  refusal = CheckTargetPlacement(targetFolder, payloadFolder);
  if (refusal == kTargetAccepted) refusal = CheckTargetContent(targetFolder);
  if (refusal != kTargetAccepted) return FailWithRefusal(owner, targetFolder, refusal);

  bounded::Copy(targetList, kFileListCapacity - 1, targetFolder);  // fits: checked above
  SHFILEOPSTRUCTW operation = {};
  operation.fFlags = kFileOperationFlags;

  if (GetFileAttributesW(targetFolder) != INVALID_FILE_ATTRIBUTES) {
    // A file in use would stop the delete part-way; then nothing is deleted at all.
    operation.wFunc = FO_DELETE;
    operation.pFrom = targetList;
    bool cleared = IsTreeFreeToDelete(targetFolder) && SHFileOperationW(&operation) == 0;
    if (cleared) {
      RemoveDirectoryW(targetFolder);
      cleared = GetLastError() != ERROR_DIR_NOT_EMPTY;
    }
    if (!cleared) {
      MessageBoxW(owner, kClearingFailedText, L"Quorvella Setup", MB_OK);
      SetProgress(0);
      return 0;
    }
  }

  operation.wFunc = FO_COPY;
  operation.pFrom = sourceList;
  operation.pTo = targetList;
  if (SHFileOperationW(&operation) != 0) return FailWithWin32Error(owner, GetLastError());
  SetProgress(50);

  if (!noRegistryWrites) {
    RemovePreviousRegistrations();
    RegisterBrowser(targetFolder, roots.registrationRoot, roots.scopeRoot);
  }
  SetProgress(70);

  if (installEmojiFont) InstallEmojiFont();
  SetProgress(85);

  if (createShortcuts) CreateShortcuts(targetFolder, stillwrenMode, classicTheme);
  SetProgress(100);
  return 1;
}
