#include "install/checks/RunChecks.h"

#include "common/BoundedString.h"
#include "common/WindowsVersion.h"
#include "install/checks/TargetFolderCheck.h"
#include "install/checks/TargetPathRules.h"
#include "install/transaction/InstallRecord.h"

namespace {

// Windows creates no folder at a path of 248 characters or more, and no file at MAX_PATH.
constexpr size_t kLongestFolderPath = 247;
constexpr size_t kLongestFilePath = MAX_PATH - 1;
// Room for the record, the marker and the staged folder's own entries.
constexpr ULONGLONG kStagingBytes = 64 * 1024;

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

InstallResult FindPayload(PayloadSource* source) {
  wchar_t directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
  if (length == 0) return Win32Failure(GetLastError());
  if (length >= MAX_PATH) return Win32Failure(ERROR_FILENAME_EXCED_RANGE);
  const wchar_t* suffix =
      ReportedWindowsVersion().major < 6 ? L"\\Quorvella" : L"\\Quorvella\\*";
  if (!bounded::Compose(source->folder, MAX_PATH, directory, L"\\Quorvella") ||
      !bounded::Compose(source->copySource, MAX_PATH, directory, suffix)) {
    return Win32Failure(ERROR_FILENAME_EXCED_RANGE);
  }
  if (!IsPayloadFolder(source->folder)) {
    return Win32Failure(GetLastError(), InstallStatus::kPayloadMissing);
  }
  return InstallResult();
}

// True when the drive or network share that `target` lies on can be reached.
bool RootExists(const ResolvedFolder& target) {
  size_t length = target.length;
  for (;;) {
    wchar_t part[MAX_PATH];
    bool isRoot = false;
    if (!OpenablePrefix(target.path, length, part, MAX_PATH, &isRoot)) return false;
    if (isRoot) return GetFileAttributesW(part) != INVALID_FILE_ATTRIBUTES;
    length = ParentLength(target.path, length);
    if (length == 0) return false;
  }
}

void ReadVolumeFacts(const ResolvedFolder& target, VolumeFacts* volume) {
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

void ScanOnHelperThread(void* scan) { ScanProtectedFolders(static_cast<ProtectedFolderScan*>(scan)); }

// The protected-folder scan: looking the system's folders up is slow under Wine, so the run's
// helper takes its share while this thread resolves the payload folder, then both scan.
InstallResult CheckPlacement(RunState* state) {
  ProtectedFolderScan scan;
  scan.target = &state->target;
  state->helper.Share(ScanOnHelperThread, &scan);
  ResolvedFolder payload;
  DWORD error = ResolveFolder(state->source.folder, &payload);
  TargetRefusal refusal = kTargetAccepted;
  if (error == ERROR_SUCCESS) refusal = CheckTargetPlacement(state->target, payload);
  if (error == ERROR_SUCCESS && refusal == kTargetAccepted) ScanProtectedFolders(&scan);
  state->helper.EndShare();
  if (error != ERROR_SUCCESS) return Win32Failure(error);
  if (refusal != kTargetAccepted) return Refusal(refusal);
  if (scan.refused != 0) return Refusal(kTargetSystemFolder);
  return InstallResult();
}

// The payload walk, on the run's helper or on this thread, whichever comes to it first.
struct PayloadWork {
  const wchar_t* folder = nullptr;
  DWORD clusterBytes = 0;
  PayloadFacts* facts = nullptr;
  DWORD error = ERROR_SUCCESS;

  static void Run(void* self) {
    PayloadWork* work = static_cast<PayloadWork*>(self);
    work->error = WalkPayload(work->folder, work->clusterBytes, work->facts);
  }
};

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

// The payload's top-level names, for lookups by name.
bool ListPayloadNames(const PayloadList& entries, NameList* names) {
  for (const PayloadEntry* entry = entries.First(); entry != nullptr; entry = entries.Next(entry)) {
    if (entry->IsTopLevel() && !names->Add(entry->Relative(), entry->length)) return false;
  }
  return true;
}

// With the payload's names known: which entries of an install from before records are its, and
// whether the run's log may stay where it is. A log in the way is ended here, before anything
// changes; a file of it that was there before the run then counts as the entry it is.
InstallResult ClaimPayload(RunState* state) {
  NameList payloadNames;
  bool logInTheWay = false;
  if (!ListPayloadNames(state->payload.entries, &payloadNames) ||
      !ClaimPayloadNames(payloadNames, &state->earlier, &logInTheWay)) {
    return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
  }
  // Without a way to end the log, its file stays where it is and counts as the entry it is.
  if (logInTheWay &&
      (state->observer.endLog == nullptr || state->observer.endLog(state->observer.context)) &&
      !ClaimLogLeftInTheWay(&state->earlier)) {
    return Win32Failure(ERROR_NOT_ENOUGH_MEMORY);
  }
  return InstallResult();
}

// Each entry an install from before records keeps for not being named by the payload, in the log.
void NoteUnnamedEntries(const RunState& state) {
  const EarlierInstall& earlier = state.earlier;
  if (state.observer.note == nullptr || earlier.kind != EarlierKind::kUnrecorded) return;
  const NameList& found = earlier.unrecordedEntries;
  for (const wchar_t* name = found.First(); name != nullptr; name = found.Next(name)) {
    if (!earlier.kept.Contains(name)) continue;
    WideText note("The earlier install has no record: \"");
    note.Append(name);
    note.Append("\" kept: not named by the new payload; setup cannot tell whether it is the "
                "browser's or yours.");
    state.observer.note(state.observer.context, note.Get());
  }
}

}  // namespace

InstallResult CheckFreeSpace(const VolumeFacts& volume, ULONGLONG payloadBytes) {
  ULARGE_INTEGER available;
  if (volume.folder[0] == L'\0' ||
      !GetDiskFreeSpaceExW(volume.folder, &available, nullptr, nullptr)) {
    return InstallResult();  // unknown: the copy and its check decide
  }
  ULONGLONG needed = payloadBytes + kStagingBytes;
  if (available.QuadPart >= needed) return InstallResult();
  InstallResult result = StatusResult(InstallStatus::kNotEnoughSpace);
  result.neededBytes = needed;
  result.freeBytes = available.QuadPart;
  return result;
}

InstallResult CheckInstallFolder(RunState* state) {
  TargetRefusal refusal = CheckTargetText(state->request.targetFolder);
  if (refusal != kTargetAccepted) return Refusal(refusal);
  InstallResult result = FindPayload(&state->source);
  if (!result.Succeeded()) return result;

  DWORD error = ResolveFolder(state->request.targetFolder, &state->target);
  if (error == ERROR_FILENAME_EXCED_RANGE) return Refusal(kTargetTooLong);
  if (error != ERROR_SUCCESS) return Win32Failure(error);
  if (!RootExists(state->target)) return Refusal(kTargetNoSuchDrive);
  // The text may name a work folder under another name: its short name, a link to it.
  if (NamesSetupWorkFolder(state->target.finalPath)) return Refusal(kTargetSetupWorkName);
  result = CheckPlacement(state);
  if (!result.Succeeded()) return result;
  if (!state->paths.Locate(state->target)) return Refusal(kTargetTooLong);
  ReadVolumeFacts(state->target, &state->volume);
  return InstallResult();
}

InstallResult CheckEarlierInstallAndPayload(RunState* state) {
  PayloadWork payloadWork;
  payloadWork.folder = state->source.folder;
  payloadWork.clusterBytes = state->volume.clusterBytes;
  payloadWork.facts = &state->payload;
  state->helper.Offer(PayloadWork::Run, &payloadWork);
  size_t stagedLength = state->paths.StagedLength();
  InstallResult inspected =
      InspectEarlierInstall(state->target, state->request.logFile, &state->earlier);
  // Which entries of an install from before records are the install's follows from the
  // payload's names: its tree is checked once they are known, the others' beside the walk.
  bool treeAfterWalk = state->earlier.kind == EarlierKind::kUnrecorded;
  if (inspected.Succeeded() && !treeAfterWalk) {
    inspected = CheckEarlierInstallTree(state->target, stagedLength, state->earlier);
  }
  state->helper.TakeOrWait();

  const PayloadFacts& facts = state->payload;
  InstallResult result = CheckPayloadPaths(facts, stagedLength);
  if (payloadWork.error != ERROR_SUCCESS) {
    // A link in the payload makes it one setup cannot install whole.
    result = Win32Failure(payloadWork.error, facts.link[0] != L'\0'
                                                 ? InstallStatus::kPayloadMissing
                                                 : InstallStatus::kWin32Error);
    (void)bounded::Copy(result.detail, facts.link);
  }
  if (result.Succeeded()) result = inspected;
  if (result.Succeeded()) result = ClaimPayload(state);
  if (result.Succeeded() && treeAfterWalk) {
    result = CheckEarlierInstallTree(state->target, stagedLength, state->earlier);
  }
  if (result.Succeeded()) result = CheckKeptEntries(state->earlier.kept, facts.entries);
  if (result.Succeeded()) result = CheckFreeSpace(state->volume, facts.bytes);
  if (result.Succeeded()) NoteUnnamedEntries(*state);
  return result;
}
