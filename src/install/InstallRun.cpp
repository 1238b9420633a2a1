#include "install/InstallRun.h"

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "common/WideText.h"
#include "common/WindowsVersion.h"
#include "install/EmojiFont.h"
#include "install/RunState.h"
#include "install/checks/AllUsersRights.h"
#include "install/checks/RunChecks.h"
#include "install/transaction/InstallRecord.h"
#include "install/transaction/PayloadCopy.h"
#include "install/transaction/Recovery.h"
#include "install/transaction/Swap.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryRoots.h"
#include "registry/RemovePreviousRegistrations.h"

namespace {

// Reports to the observer: progress, each step with its time, notes.
class RunReporter {
 public:
  explicit RunReporter(const InstallObserver& observer) : observer_(observer) {}

  void Progress(int position) const {
    if (observer_.progress != nullptr) observer_.progress(observer_.context, position);
  }
  void Note(const wchar_t* text) const {
    if (observer_.note != nullptr) observer_.note(observer_.context, text);
  }

  // Runs one step of the run and reports it; true when it succeeded. A failed step's result,
  // marked with the step, is kept for Failed.
  bool Step(InstallStep step, InstallResult (*phase)(RunState*), RunState* state) {
    if (observer_.stepStarting != nullptr) observer_.stepStarting(observer_.context, step);
    DWORD start = GetTickCount();
    InstallResult result = phase(state);
    if (observer_.stepEnded != nullptr) {
      observer_.stepEnded(observer_.context, step, result.Succeeded(), GetTickCount() - start);
    }
    if (result.Succeeded()) return true;
    // The first failure is the run's; a later step that also fails does not replace it.
    if (failed_.Succeeded()) {
      failed_ = result;
      failed_.step = step;
    }
    return false;
  }

  // The step that failed first (kFolder while none has).
  InstallStep FailedStep() const { return failed_.step; }

  // Ends the run with the failed step's result: the bar goes to 0.
  InstallResult Failed() const {
    Progress(0);
    return failed_;
  }

 private:
  const InstallObserver& observer_;
  InstallResult failed_;
};

// The steps of a run, in their order; each returns its result.

InstallResult Recover(RunState* state) {
  RecoveryDone done;
  InstallResult result = RecoverEndedRun(state->target, state->paths, state->renameHook, &done);
  if (state->observer.recovered != nullptr) {
    state->observer.recovered(state->observer.context, done);
  }
  if (!result.Succeeded()) return result;
  // The install folder may exist now where it did not.
  DWORD error = ResolveFolder(state->request.targetFolder, &state->target);
  return error == ERROR_SUCCESS ? InstallResult() : Win32Failure(error);
}

// A copy this small ends before the bar could show it moving; it needs no monitor.
bool WorthMonitoring(const PayloadFacts& facts) {
  constexpr size_t kManyEntries = 64;
  constexpr ULONGLONG kManyBytes = 16 * 1024 * 1024;
  return facts.entries.Count() >= kManyEntries || facts.bytes >= kManyBytes;
}

// Makes the marker, then copies the payload into the staged install.
InstallResult CopyPayload(RunState* state) {
  InstallResult result = state->staging.Create(state->earlier.owned);
  if (!result.Succeeded()) return result;
  CopyMonitor monitor(state->volume.folder, state->payload.bytes, state->observer.progress,
                      state->observer.context);
  if (WorthMonitoring(state->payload)) monitor.Start();
  int copied = ShellCopy(state->source.copySource, state->paths.staged);
  DWORD error = GetLastError();
  if (state->observer.copyReturned != nullptr) {
    state->observer.copyReturned(state->observer.context);
  }
  monitor.Stop();
  // The shell's result proves little (under Wine it reports success for files it skipped);
  // its last error is the one to report when it does fail.
  return copied == 0 ? InstallResult() : Win32Failure(error);
}

// False when the staged install's drive cannot take one more file: a drive out of room for
// files (a file system out of inodes) has bytes to spare, so the free space does not show it.
// The probe goes inside the staged install, which goes with it, and deletes itself on closing.
bool RoomForAnotherFile(const wchar_t* staged) {
  wchar_t probe[MAX_PATH];
  if (!bounded::Compose(probe, MAX_PATH, staged, L"\\~room.tmp")) return true;
  KernelHandle file(CreateFileW(probe, DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.Valid() || !IsDiskFullError(GetLastError());
}

// Checks that every payload file arrived with its size, then writes the record: a staged
// install that holds its record is complete, and from then on it replaces the earlier one.
// Under Wine the shell copy reports success for the files a full drive made it skip: a file
// found short or missing where no file fits any more is a full drive.
InstallResult VerifyStagedCopy(RunState* state) {
  InstallResult result = StatusResult(InstallStatus::kIncomplete);
  if (!VerifyCopy(state->payload.entries, state->paths.staged, result.detail, MAX_PATH)) {
    return RoomForAnotherFile(state->paths.staged) ? result : Win32Failure(ERROR_DISK_FULL);
  }
  DWORD error = WriteInstallRecord(state->paths.staged, state->payload.entries);
  return error == ERROR_SUCCESS ? InstallResult() : OpenFailure(error);
}

// Once the new install is in place, the helper saves the links while this thread clears the
// earlier install away and registers.
InstallResult Swap(RunState* state) {
  InstallResult result =
      SwapInstalls(state->target, state->paths, state->target.exists, state->renameHook);
  if (result.Succeeded() && state->request.createShortcuts) state->helper.SaveLinks();
  return result;
}

// Moves the user's entries from the set-aside earlier install into the new one and deletes the
// rest of it. What it cannot, it leaves beside the folder and says so; the next run finishes.
InstallResult ClearSetAside(RunState* state) {
  LeftEntry left = ClearSetAsideInstall(state->target.path, state->paths, state->earlier.owned,
                                        state->renameHook);
  return LeftResult(left, LeftDuring::kClearSetAside);
}

// kPartlyInstalled when more could not be written than the `before` failures, naming the
// first of all.
InstallResult WritesResult(const RunState& state, unsigned before) {
  const WriteFailures& failures = state.failures;
  if (failures.count <= before) return InstallResult();
  InstallResult result = Win32Failure(failures.firstError, InstallStatus::kPartlyInstalled);
  (void)bounded::Copy(result.detail, failures.first);
  result.failedWrites = failures.count;
  return result;
}

// For all users: whether this run may write what such an install writes, before anything
// changes.
InstallResult CheckRights(RunState* state) {
  AllUsersRights rights = CheckAllUsersRights(state->request, state->target);
  if (rights.Allowed()) return InstallResult();
  InstallResult result = Win32Failure(rights.error, InstallStatus::kNeedsAdministrator);
  (void)bounded::Copy(result.detail, rights.place);
  return result;
}

InstallResult Register(RunState* state) {
  const InstallRequest& request = state->request;
  RegistryRoots roots =
      ComputeRegistryRoots(request.perUser, ReportedWindowsVersion().build);
  unsigned before = state->failures.count;
  RemovePreviousRegistrations();
  RegisterBrowser(request.targetFolder, roots, &state->failures);
  return WritesResult(*state, before);
}

InstallResult InstallFont(RunState* state) {
  unsigned before = state->failures.count;
  InstallEmojiFont(&state->failures);
  return WritesResult(*state, before);
}

// The links the helper saved after the swap: what they could not write is told here.
InstallResult SaveShortcuts(RunState* state) {
  unsigned before = state->failures.count;
  state->helper.FinishLinks(&state->failures);
  return WritesResult(*state, before);
}

// A copy or its check that failed on a drive without room for the payload any more (another
// program filled it after the checks) is a full drive, however it was found: the result gives
// both figures as they are now that the staged install is gone, as the check before the copy
// would have. Any other failure stays as it was.
InstallResult AsFullDrive(const RunState& state, const InstallResult& failed) {
  bool copying = failed.step == InstallStep::kCopy || failed.step == InstallStep::kVerification;
  bool fileWork = failed.status == InstallStatus::kIncomplete ||
                  failed.status == InstallStatus::kWin32Error;
  if (!copying || !fileWork) return failed;
  InstallResult space = CheckFreeSpace(state.volume, state.payload.bytes);
  if (space.Succeeded()) return failed;
  space.step = failed.step;
  return space;
}

void NoteIgnoredRecordLines(const RunReporter& run, const EarlierInstall& earlier) {
  const NameList& lines = earlier.ignoredRecordLines;
  for (const wchar_t* line = lines.First(); line != nullptr; line = lines.Next(line)) {
    WideText note("The earlier install's record names no plain top-level entry in the line \"");
    note.Append(line);
    note.Append("\": the line is ignored.");
    run.Note(note.Get());
  }
}

}  // namespace

InstallResult RunInstall(const InstallRequest& request, const InstallObserver& observer) {
  RunReporter run(observer);
  run.Progress(10);
  RunState state(request, observer);
  // Without a helper its work is done on this thread as the run comes to it.
  (void)state.helper.Start();

  // Nothing changes until the checks have passed, but for what an ended run left.
  if (!run.Step(InstallStep::kFolder, CheckInstallFolder, &state)) return run.Failed();
  if (!request.perUser && !run.Step(InstallStep::kRights, CheckRights, &state)) {
    return run.Failed();
  }
  if (state.paths.AnyExists() && !run.Step(InstallStep::kRecovery, Recover, &state)) {
    return run.Failed();
  }
  bool checked = run.Step(InstallStep::kChecks, CheckEarlierInstallAndPayload, &state);
  NoteIgnoredRecordLines(run, state.earlier);
  if (!checked) return run.Failed();

  // The new install beside the earlier one, then in its place.
  if (!run.Step(InstallStep::kCopy, CopyPayload, &state) ||
      !run.Step(InstallStep::kVerification, VerifyStagedCopy, &state) ||
      !run.Step(InstallStep::kSwap, Swap, &state)) {
    InstallResult failed = run.Failed();
    // After a swap that could put neither install back, both stay beside the folder.
    if (failed.status != InstallStatus::kNotSwapped) state.staging.Discard();
    state.staging.End();
    return AsFullDrive(state, failed);
  }
  bool finished = run.Step(InstallStep::kClearSetAside, ClearSetAside, &state);
  state.staging.End();
  run.Progress(50);

  // The new install is in place: it is registered and linked also when the earlier one could
  // not be cleared away whole.
  if (!request.noRegistryWrites) run.Step(InstallStep::kRegistration, Register, &state);
  run.Progress(70);
  if (request.installEmojiFont) run.Step(InstallStep::kEmojiFont, InstallFont, &state);
  run.Progress(85);
  if (request.createShortcuts) run.Step(InstallStep::kShortcuts, SaveShortcuts, &state);
  // What is left beside the folder counts first: the next run redoes the rest with it.
  if (!finished) return run.Failed();
  run.Progress(100);
  // Marked with the step of the first place not written: what is missing follows from it.
  InstallResult written = WritesResult(state, 0);
  written.step = run.FailedStep();
  return written;
}
