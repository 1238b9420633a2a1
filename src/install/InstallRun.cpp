#include "install/InstallRun.h"

#include <shellapi.h>

#include "common/BoundedString.h"
#include "install/EmojiFont.h"
#include "install/FilesInUse.h"
#include "install/Shortcuts.h"
#include "install/TargetFolderCheck.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryRoots.h"
#include "registry/RemovePreviousRegistrations.h"

namespace {

// The double-terminated lists the shell file operation takes: one path, cut to 259 characters.
constexpr size_t kFileListCapacity = 261;

// FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI; no FOF_ALLOWUNDO, so what
// the delete removes does not go to the Recycle Bin.
constexpr FILEOP_FLAGS kFileOperationFlags = 0x0614;

// Reports to the observer and keeps the time of the step under way.
class RunReporter {
 public:
  explicit RunReporter(const InstallObserver& observer)
      : observer_(observer), stepStart_(GetTickCount()) {}

  void Progress(int position) const {
    if (observer_.progress != nullptr) observer_.progress(observer_.context, position);
  }
  void StepEnded(InstallStep step, bool succeeded) {
    DWORD now = GetTickCount();
    if (observer_.stepEnded != nullptr) {
      observer_.stepEnded(observer_.context, step, succeeded, now - stepStart_);
    }
    stepStart_ = now;
  }
  // Ends the run with a failure: the step fails, the bar goes to 0.
  InstallResult Fail(InstallStep step, InstallResult result) {
    StepEnded(step, false);
    Progress(0);
    return result;
  }

 private:
  const InstallObserver& observer_;
  DWORD stepStart_;
};

InstallResult StatusResult(InstallStatus status) {
  InstallResult result;
  result.status = status;
  return result;
}

InstallResult Refusal(TargetRefusal refusal) {
  InstallResult result = StatusResult(InstallStatus::kRefused);
  result.refusal = refusal;
  return result;
}

InstallResult Win32Failure(InstallStatus status, DWORD error) {
  InstallResult result = StatusResult(status);
  result.win32Error = error;
  return result;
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

}  // namespace

InstallResult RunInstall(const InstallRequest& request, const InstallObserver& observer) {
  RunReporter report(observer);
  const wchar_t* targetFolder = request.targetFolder;
  wchar_t targetList[kFileListCapacity] = {};
  wchar_t sourceList[kFileListCapacity] = {};
  report.Progress(10);

  RegistryRoots roots = ComputeRegistryRoots(request.perUser, WindowsBuildNumber());

  // Nothing is deleted or copied before the target folder and the payload have been checked.
  TargetRefusal refusal = CheckTargetText(targetFolder);
  if (refusal != kTargetAccepted) return report.Fail(InstallStep::kChecks, Refusal(refusal));

  // The current directory holds the payload folder. The list keeps one character for the second
  // terminator, so a path that reaches it would be cut.
  DWORD directoryLength = GetCurrentDirectoryW(MAX_PATH, sourceList);
  if (directoryLength == 0) {
    return report.Fail(InstallStep::kChecks, Win32Failure(InstallStatus::kWin32Error, GetLastError()));
  }
  if (directoryLength >= MAX_PATH) {
    return report.Fail(InstallStep::kChecks,
                       Win32Failure(InstallStatus::kWin32Error, ERROR_FILENAME_EXCED_RANGE));
  }
  wchar_t payloadFolder[MAX_PATH] = {};
  if (!bounded::Compose(payloadFolder, MAX_PATH, sourceList, L"\\Quorvella")) {
    return report.Fail(InstallStep::kChecks,
                       Win32Failure(InstallStatus::kWin32Error, ERROR_FILENAME_EXCED_RANGE));
  }
  if (!IsPayloadFolder(payloadFolder)) {
    return report.Fail(InstallStep::kChecks,
                       Win32Failure(InstallStatus::kPayloadMissing, GetLastError()));
  }

  // Before Vista the shell copies the payload folder itself into the (cleared, so missing)
  // target; from Vista on it copies the folder's contents.
  const wchar_t* payloadSuffix = WindowsMajorVersion() < 6 ? L"\\Quorvella" : L"\\Quorvella\\*";
  if (!bounded::Append(sourceList, kFileListCapacity - 1, payloadSuffix)) {
    return report.Fail(InstallStep::kChecks,
                       Win32Failure(InstallStatus::kWin32Error, ERROR_FILENAME_EXCED_RANGE));
  }

  refusal = CheckTargetPlacement(targetFolder, payloadFolder);
  if (refusal == kTargetAccepted) refusal = CheckTargetContent(targetFolder);
  if (refusal != kTargetAccepted) return report.Fail(InstallStep::kChecks, Refusal(refusal));
  if (!bounded::Copy(targetList, kFileListCapacity - 1, targetFolder)) {
    return report.Fail(InstallStep::kChecks, Refusal(kTargetTooLong));
  }
  report.StepEnded(InstallStep::kChecks, true);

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
    if (!cleared) return report.Fail(InstallStep::kCopy, StatusResult(InstallStatus::kInUse));
  }

  operation.wFunc = FO_COPY;
  operation.pFrom = sourceList;
  operation.pTo = targetList;
  if (SHFileOperationW(&operation) != 0) {
    return report.Fail(InstallStep::kCopy, Win32Failure(InstallStatus::kWin32Error, GetLastError()));
  }
  report.StepEnded(InstallStep::kCopy, true);
  report.Progress(50);

  if (!request.noRegistryWrites) {
    RemovePreviousRegistrations();
    RegisterBrowser(targetFolder, roots.registrationRoot, roots.scopeRoot);
    report.StepEnded(InstallStep::kRegistration, true);
  }
  report.Progress(70);

  if (request.installEmojiFont) {
    InstallEmojiFont();
    report.StepEnded(InstallStep::kEmojiFont, true);
  }
  report.Progress(85);

  if (request.createShortcuts) {
    CreateShortcuts(targetFolder, request.perUser, request.stillwrenMode, request.classicTheme);
    report.StepEnded(InstallStep::kShortcuts, true);
  }
  report.Progress(100);
  return StatusResult(InstallStatus::kSucceeded);
}
