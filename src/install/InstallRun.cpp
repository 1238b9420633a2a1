#include "install/InstallRun.h"

#include "common/BoundedString.h"
#include "install/CopyMonitor.h"
#include "install/EarlierInstall.h"
#include "install/EmojiFont.h"
#include "install/InstallRecord.h"
#include "install/PayloadWalk.h"
#include "install/ResolvedTarget.h"
#include "install/RunResults.h"
#include "install/ShellFileOperation.h"
#include "install/Shortcuts.h"
#include "install/Staging.h"
#include "install/TargetFolderCheck.h"
#include "install/TargetPathRules.h"
#include "install/WorkerThread.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryRoots.h"
#include "registry/RemovePreviousRegistrations.h"

namespace {

// Windows creates no folder at a path of 248 characters or more, and no file at MAX_PATH.
constexpr size_t kLongestFolderPath = 247;
constexpr size_t kLongestFilePath = MAX_PATH - 1;
// Room for the record, the marker and the staged folder's own entries.
constexpr ULONGLONG kStagingBytes = 64 * 1024;

// Reports to the observer and keeps the time of the step under way.
class RunReporter {
 public:
  explicit RunReporter(const InstallObserver& observer)
      : observer_(observer), stepStart_(GetTickCount()) {}

  void Progress(int position) const {
    if (observer_.progress != nullptr) observer_.progress(observer_.context, position);
  }
  static void ReportCopy(void* self, int position) {
    static_cast<const RunReporter*>(self)->Progress(position);
  }
  void StepEnded(InstallStep step, bool succeeded) {
    DWORD now = GetTickCount();
    if (observer_.stepEnded != nullptr) {
      observer_.stepEnded(observer_.context, step, succeeded, now - stepStart_);
    }
    stepStart_ = now;
  }
  // Ends the run with a failure: the step fails, the bar goes to 0.
  InstallResult Fail(InstallStep step, const InstallResult& result) {
    StepEnded(step, false);
    Progress(0);
    return result;
  }

 private:
  const InstallObserver& observer_;
  DWORD stepStart_;
};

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

// The payload folder and the shell copy's source: before Vista the shell copies the payload
// folder itself into the missing staging folder; from Vista on it copies the folder's contents.
struct PayloadSource {
  wchar_t folder[MAX_PATH] = {};
  wchar_t copySource[MAX_PATH] = {};
};

InstallResult FindPayload(PayloadSource* source) {
  wchar_t directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
  if (length == 0) return Win32Failure(GetLastError());
  if (length >= MAX_PATH) return Win32Failure(ERROR_FILENAME_EXCED_RANGE);
  const wchar_t* suffix = WindowsMajorVersion() < 6 ? L"\\Quorvella" : L"\\Quorvella\\*";
  if (!bounded::Compose(source->folder, MAX_PATH, directory, L"\\Quorvella") ||
      !bounded::Compose(source->copySource, MAX_PATH, directory, suffix)) {
    return Win32Failure(ERROR_FILENAME_EXCED_RANGE);
  }
  if (!IsPayloadFolder(source->folder)) {
    return Win32Failure(GetLastError(), InstallStatus::kPayloadMissing);
  }
  return InstallResult();
}

// An existing folder on the target's volume, and the volume's allocation unit.
struct VolumeFacts {
  wchar_t folder[MAX_PATH] = {};
  DWORD clusterBytes = 0;
};

void ReadVolumeFacts(const ResolvedTarget& target, VolumeFacts* volume) {
  // The deepest existing part, or the folder above it when it is a file (a parent that is a
  // file fails later, when the marker is made).
  size_t length = target.existingLength;
  if (!target.existingIsFolder) length = ParentLength(target.path, length);
  if (!OpenablePrefix(target.path, length, volume->folder, MAX_PATH - 1) ||
      (volume->folder[wcslen(volume->folder) - 1] != L'\\' &&
       !bounded::Append(volume->folder, L"\\"))) {
    volume->folder[0] = L'\0';
    return;
  }
  wchar_t root[MAX_PATH];
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD clusters = 0;
  if (GetVolumePathNameW(volume->folder, root, MAX_PATH) &&
      GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
    volume->clusterBytes = sectorsPerCluster * bytesPerSector;
  }
}

// The payload walk, on a thread of its own; it then helps with the protected-folder scan.
struct PayloadWork {
  const wchar_t* folder = nullptr;
  DWORD clusterBytes = 0;
  ProtectedFolderScan* scan = nullptr;
  PayloadFacts facts;
  DWORD error = ERROR_SUCCESS;

  static void Run(void* self) {
    PayloadWork* work = static_cast<PayloadWork*>(self);
    work->error = WalkPayload(work->folder, work->clusterBytes, &work->facts);
    ScanProtectedFolders(work->scan);
  }
};

// A copy this small ends before the bar could show it moving; it needs no monitor.
bool WorthMonitoring(const PayloadFacts& facts) {
  constexpr size_t kManyEntries = 64;
  constexpr ULONGLONG kManyBytes = 16 * 1024 * 1024;
  return facts.entries.Count() >= kManyEntries || facts.bytes >= kManyBytes;
}

// Every payload entry must fit in the staged install, whose path is longer than the install
// folder's: folders below 248 characters, files (the record among them) below MAX_PATH.
InstallResult CheckPayloadPaths(const PayloadFacts& facts, size_t stagedLength) {
  size_t record = wcslen(kInstallRecordName);
  size_t longestFile = facts.longestFile > record ? facts.longestFile : record;
  size_t longestFolder = facts.longestFolder > 0 ? 1 + facts.longestFolder : 0;
  if (stagedLength + longestFolder > kLongestFolderPath ||
      stagedLength + 1 + longestFile > kLongestFilePath) {
    return Refusal(kTargetPayloadPathTooLong);
  }
  return InstallResult();
}

// A kept entry would be replaced by a payload entry of the same name.
InstallResult CheckKeptEntries(const NameList& kept, const PayloadList& entries) {
  if (kept.Empty()) return InstallResult();
  for (const PayloadEntry* entry = entries.First(); entry != nullptr; entry = entries.Next(entry)) {
    if (entry->IsTopLevel() && kept.Contains(entry->Relative())) {
      return Refusal(kTargetKeptEntryClash, entry->Relative());
    }
  }
  return InstallResult();
}

InstallResult CheckFreeSpace(const VolumeFacts& volume, ULONGLONG payloadBytes) {
  ULARGE_INTEGER available;
  if (volume.folder[0] == L'\0' ||
      !GetDiskFreeSpaceExW(volume.folder, &available, nullptr, nullptr)) {
    return InstallResult();  // unknown: the copy and its verification decide
  }
  ULONGLONG needed = payloadBytes + kStagingBytes;
  if (available.QuadPart >= needed) return InstallResult();
  InstallResult result = StatusResult(InstallStatus::kNotEnoughSpace);
  result.neededBytes = needed;
  result.freeBytes = available.QuadPart;
  return result;
}

// What a run works out in its checks, for the steps after them.
struct RunPlan {
  explicit RunPlan(const InstallRequest& runRequest) : request(runRequest), staging(target) {}

  const InstallRequest& request;
  PayloadSource source;
  ResolvedTarget target;
  Staging staging;
  VolumeFacts volume;
  PayloadWork payloadWork;
  EarlierInstall earlier;
};

// Everything that decides whether the run may go on, before anything changes; only what an
// ended run left is put right here. The target is resolved once. The payload walk runs on a
// thread of its own while this one resolves the payload folder and inspects the earlier
// install; then both share out the slow protected-folder scan.
InstallResult CheckRun(RunPlan* plan) {
  TargetRefusal refusal = CheckTargetText(plan->request.targetFolder);
  if (refusal != kTargetAccepted) return Refusal(refusal);
  InstallResult result = FindPayload(&plan->source);
  if (!result.Succeeded()) return result;

  ResolvedTarget& target = plan->target;
  DWORD error = ResolveTarget(plan->request.targetFolder, &target);
  if (error == ERROR_FILENAME_EXCED_RANGE) return Refusal(kTargetTooLong);
  if (error != ERROR_SUCCESS) return Win32Failure(error);
  ProtectedFolderScan scan;
  scan.target = &target;
  ReadVolumeFacts(target, &plan->volume);
  PayloadWork& payloadWork = plan->payloadWork;
  payloadWork.folder = plan->source.folder;
  payloadWork.clusterBytes = plan->volume.clusterBytes;
  payloadWork.scan = &scan;
  WorkerThread payloadThread;
  payloadThread.Start(PayloadWork::Run, &payloadWork);

  ResolvedTarget payload;
  error = ResolveTarget(plan->source.folder, &payload);
  if (error != ERROR_SUCCESS) return Win32Failure(error);
  refusal = CheckTargetPlacement(target, payload);
  if (refusal == kTargetAccepted && !plan->staging.Locate()) refusal = kTargetTooLong;
  if (refusal != kTargetAccepted) return Refusal(refusal);

  // What an ended run left is put right once the folder is known to be allowed; only then is
  // the earlier install's state the one to look at. The target is resolved again, with no
  // other thread reading it.
  if (plan->staging.Exists()) {
    ScanProtectedFolders(&scan);
    payloadThread.Join();
    if (scan.refused != 0) return Refusal(kTargetSystemFolder);
    result = plan->staging.RecoverLeftovers();
    if (!result.Succeeded()) return result;
    error = ResolveTarget(plan->request.targetFolder, &target);
    if (error != ERROR_SUCCESS) return Win32Failure(error);
  }
  size_t stagedLength = plan->staging.NewPathLength();
  InstallResult inspected = InspectEarlierInstall(target, stagedLength, &plan->earlier);
  ScanProtectedFolders(&scan);
  payloadThread.Join();
  if (scan.refused != 0) return Refusal(kTargetSystemFolder);

  const PayloadFacts& facts = payloadWork.facts;
  result = payloadWork.error != ERROR_SUCCESS ? Win32Failure(payloadWork.error)
                                              : CheckPayloadPaths(facts, stagedLength);
  if (result.Succeeded()) result = inspected;
  if (result.Succeeded()) result = CheckKeptEntries(plan->earlier.kept, facts.entries);
  if (result.Succeeded()) result = CheckFreeSpace(plan->volume, facts.bytes);
  return result;
}

// Copies the payload into the staged install, checks what arrived and puts it in the install
// folder's place. On failure the install folder is as it was and `failedStep` says where.
InstallResult ReplaceInstall(RunPlan* plan, RunReporter* report, InstallStep* failedStep) {
  Staging& staging = plan->staging;
  const PayloadFacts& facts = plan->payloadWork.facts;
  *failedStep = InstallStep::kCopy;
  InstallResult result = staging.Create();
  if (!result.Succeeded()) return result;
  int copied = 0;
  DWORD copyError = ERROR_SUCCESS;
  {
    CopyMonitor monitor(plan->volume.folder, facts.bytes, RunReporter::ReportCopy, report);
    if (WorthMonitoring(facts)) monitor.Start();
    copied = ShellCopy(plan->source.copySource, staging.NewPath());
    copyError = GetLastError();
    monitor.Stop();
  }
  if (copied != 0) result = Win32Failure(copyError);

  if (result.Succeeded()) {
    report->StepEnded(InstallStep::kCopy, true);
    *failedStep = InstallStep::kVerification;
    result.status = InstallStatus::kIncomplete;
    if (VerifyCopy(facts.entries, staging.NewPath(), result.detail, MAX_PATH)) {
      result = InstallResult();
    }
  }
  if (result.Succeeded()) {
    report->StepEnded(InstallStep::kVerification, true);
    // A staged install that holds its record is complete: from here on it replaces the earlier.
    *failedStep = InstallStep::kReplacement;
    DWORD error = WriteInstallRecord(staging.NewPath(), facts.entries);
    if (error == ERROR_SUCCESS) error = staging.Swap(plan->target.exists);
    if (error != ERROR_SUCCESS) result = OpenFailure(error);
  }
  if (!result.Succeeded()) {
    staging.Discard();
    return result;
  }
  // What is left of the earlier install the next run removes; the new install is in place.
  report->StepEnded(InstallStep::kReplacement, staging.Finish(plan->earlier.kept));
  return result;
}

}  // namespace

InstallResult RunInstall(const InstallRequest& request, const InstallObserver& observer) {
  RunReporter report(observer);
  report.Progress(10);
  RegistryRoots roots = ComputeRegistryRoots(request.perUser, WindowsBuildNumber());

  RunPlan plan(request);
  InstallResult result = CheckRun(&plan);
  if (!result.Succeeded()) return report.Fail(InstallStep::kChecks, result);
  report.StepEnded(InstallStep::kChecks, true);
  InstallStep failedStep = InstallStep::kCopy;
  result = ReplaceInstall(&plan, &report, &failedStep);
  if (!result.Succeeded()) return report.Fail(failedStep, result);
  report.Progress(50);

  if (!request.noRegistryWrites) {
    RemovePreviousRegistrations();
    RegisterBrowser(request.targetFolder, roots, nullptr);
    report.StepEnded(InstallStep::kRegistration, true);
  }
  report.Progress(70);

  if (request.installEmojiFont) {
    InstallEmojiFont(nullptr);
    report.StepEnded(InstallStep::kEmojiFont, true);
  }
  report.Progress(85);

  if (request.createShortcuts) {
    CreateShortcuts(request.targetFolder, request.perUser, request.stillwrenMode,
                    request.classicTheme, nullptr);
    report.StepEnded(InstallStep::kShortcuts, true);
  }
  report.Progress(100);
  return result;
}
