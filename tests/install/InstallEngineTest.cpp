// The install engine in process: whole RunInstall calls from a scratch distribution, without
// registry writes, with no window and no box. What each request gives (the result and the
// progress positions), and the mechanism behind "all or nothing": the record, the kept entries,
// what an ended run leaves beside the folder, the check of what the copy delivered, links and
// programs of the earlier install, and the free space.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/ExitCode.h"
#include "app/RecoveryNotes.h"
#include "app/InstallMessages.h"
#include "common/Handles.h"
#include "install/InstallRun.h"
#include "registry/RegistryLayout.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/MessageBoxRecorder.h"
#include "support/RegistrySandbox.h"
#include "support/ScopedDrives.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"
#include "support/UnixShell.h"

namespace {

using namespace testing_support;

constexpr char kMarkerText[] =
    "Quorvella Setup is at work here. Setup removes this file when it ends.\r\n";

// What one run reported and returned.
struct RunSeen {
  InstallResult result;
  std::vector<int> progress;
  std::vector<std::wstring> notes;
  // With RunFaults::holdTheCopyForTheBar: whether the copy's monitor reported a position while
  // the run was held at the copy's end.
  bool copyPositionWhileHeld = false;
};

// Changes a test makes while a run works, at the moment a step starts, and renames it makes
// Windows refuse.
struct RunFaults {
  std::function<void(InstallStep)> atStep;
  // The error to refuse the rename of `from` to `to` with, or ERROR_SUCCESS.
  std::function<DWORD(const std::wstring& from, const std::wstring& to)> refuseRename;
  // Holds the run once the shell copy has returned, before the copy's monitor stops, until the
  // monitor has reported a position of the copy (RunSeen::copyPositionWhileHeld).
  bool holdTheCopyForTheBar = false;
  // How long the run tries again an entry something holds; 0 for the run's own seconds. A case
  // held for good sets a short time, so that it ends in a moment rather than wait them out.
  DWORD inUseRetryMs = 0;
};

// The time a case held for good gives the run: a few tries, well under the run's own.
constexpr DWORD kShortRetryMs = 600;

struct RunContext {
  RunSeen* seen;
  const RunFaults* faults;
  KernelHandle copyPositionSeen;  // set once a position between 10 and 50 is reported
};

void RecordProgress(void* context, int position) {
  RunContext* run = static_cast<RunContext*>(context);
  run->seen->progress.push_back(position);
  if (position > 10 && position < 50) SetEvent(run->copyPositionSeen.Get());
}

// The monitor reports ten times a second: a minute without a report means it reports nothing.
void CopyReturned(void* context) {
  RunContext* run = static_cast<RunContext*>(context);
  if (run->faults == nullptr || !run->faults->holdTheCopyForTheBar) return;
  run->seen->copyPositionWhileHeld =
      WaitForSingleObject(run->copyPositionSeen.Get(), 60000) == WAIT_OBJECT_0;
}

void RecordNote(void* context, const wchar_t* text) {
  static_cast<RunContext*>(context)->seen->notes.push_back(text);
}

void StepStarting(void* context, InstallStep step) {
  const RunFaults* faults = static_cast<RunContext*>(context)->faults;
  if (faults != nullptr && faults->atStep) faults->atStep(step);
}

DWORD RenameFault(void* context, const wchar_t* from, const wchar_t* to) {
  const RunFaults* faults = static_cast<RunContext*>(context)->faults;
  if (faults == nullptr || !faults->refuseRename) return ERROR_SUCCESS;
  return faults->refuseRename(from, to);
}

std::string Positions(const std::vector<int>& progress) {
  std::string text;
  for (int position : progress) text += std::to_string(position) + " ";
  return text;
}

// Success: 10, the copy's positions (rising, between 10 and 50), then 50, 70, 85, 100.
void ExpectSuccessProgress(const std::vector<int>& progress) {
  const std::vector<int> tail = {50, 70, 85, 100};
  ASSERT_GE(progress.size(), 5u) << Positions(progress);
  EXPECT_EQ(progress.front(), 10) << Positions(progress);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), progress.end() - 4)) << Positions(progress);
  for (size_t i = 1; i + 4 < progress.size(); ++i) {
    EXPECT_GT(progress[i], progress[i - 1]) << Positions(progress);
    EXPECT_LT(progress[i], 50) << Positions(progress);
  }
}

// Failure: 10, perhaps copy positions, and 0 as the last; never 50 or more.
void ExpectFailureProgress(const std::vector<int>& progress) {
  ASSERT_GE(progress.size(), 2u) << Positions(progress);
  EXPECT_EQ(progress.front(), 10) << Positions(progress);
  EXPECT_EQ(progress.back(), 0) << Positions(progress);
  for (int position : progress) EXPECT_LT(position, 50) << Positions(progress);
}

std::string Describe(const InstallResult& result) {
  return "status " + std::to_string(static_cast<int>(result.status)) + ", refusal " +
         std::to_string(result.refusal) + ", error " + std::to_string(result.win32Error) +
         ", detail \"" + Narrow(result.detail) + "\"";
}

// Entries of `folder` named like setup's staging: "<name>.~setup", ".~new" or ".~old".
std::vector<std::wstring> StagingIn(const std::wstring& folder) {
  std::vector<std::wstring> found;
  for (const std::wstring& name : TopLevelNames(folder)) {
    if (name.find(L".~") != std::wstring::npos) found.push_back(name);
  }
  return found;
}

// Starts `program` suspended: its image is mapped, as for a running program, and it runs no
// code. Ended and waited for when the object goes.
class SuspendedProgram {
 public:
  explicit SuspendedProgram(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    EXPECT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &process_))
        << Narrow(program) << " error " << GetLastError();
  }
  ~SuspendedProgram() { End(); }
  void End() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
  }

 private:
  PROCESS_INFORMATION process_ = {};
};

// A file held open by the test with the given sharing, until the object goes.
class HeldFile {
 public:
  HeldFile(const std::wstring& path, DWORD access, DWORD share)
      : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << Narrow(path) << " error " << GetLastError();
  }
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE handle_;
};

// Replaces the entry at `path` by a Unix link to `pointsTo`, as someone who may write in the
// install folder could while a run works.
void ReplaceByLink(const std::wstring& path, const std::wstring& pointsTo) {
  ASSERT_EQ(RunUnixCommand("rm -rf " + ShellQuoted(HostPath(path))), 0) << Narrow(path);
  MakeUnixLink(path, pointsTo);
}

// Removes the links at `paths` that are still there when the object goes, also when a test
// fails early: the test folder's clean-up cannot remove one.
class LinksRemovedAtEnd {
 public:
  explicit LinksRemovedAtEnd(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}
  ~LinksRemovedAtEnd() { RemoveAll(); }
  void RemoveAll() {
    for (const std::wstring& path : paths_) {
      std::string link = ShellQuoted(HostPath(path));
      RunUnixCommand("if [ -L " + link + " ]; then rm " + link + "; fi");
    }
  }
  bool Holds(const std::wstring& path) const {
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
  }

 private:
  std::vector<std::wstring> paths_;
};

class InstallEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
    // The test program starts in a folder outside every drive, which Wine cannot make current
    // again; each run's current directory is set from, and put back to, the test folder.
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
  }

  // One run for `target` from `currentDirectory` (the distribution when empty), with `faults`
  // made while it works (may be null).
  RunSeen Run(const std::wstring& target, const std::wstring& currentDirectory = L"",
              const RunFaults* faults = nullptr) {
    RunSeen seen;
    ScopedCurrentDirectory directory(currentDirectory.empty() ? distribution_.folder
                                                              : currentDirectory);
    InstallRequest request;
    request.targetFolder = target.c_str();
    request.noRegistryWrites = true;
    RunContext context = {&seen, faults,
                          KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))};
    InstallObserver observer;
    observer.context = &context;
    observer.progress = RecordProgress;
    observer.note = RecordNote;
    observer.recovered = [](void* run, const RecoveryDone& done) {
      NoteRecovery(done, RecordNote, run);
    };
    observer.stepStarting = StepStarting;
    observer.renameFault = RenameFault;
    observer.copyReturned = CopyReturned;
    if (faults != nullptr) observer.inUseRetryMs = faults->inUseRetryMs;
    seen.result = RunInstall(request, observer);
    return seen;
  }
  RunSeen RunWith(const std::wstring& target, const RunFaults& faults) {
    return Run(target, L"", &faults);
  }

  // A run that must succeed and leave `expected` in `target` and nothing beside it.
  RunSeen ExpectInstalled(const std::wstring& target, const std::vector<std::wstring>& expected) {
    RunSeen seen = Run(target);
    EXPECT_EQ(seen.result.status, InstallStatus::kSucceeded) << Describe(seen.result);
    ExpectSuccessProgress(seen.progress);
    EXPECT_EQ(ListTree(target), expected);
    EXPECT_EQ(RecordedNames(target), PayloadTopLevelNames());
    std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
    EXPECT_EQ(StagingIn(parent), std::vector<std::wstring>()) << "left beside the folder";
    return seen;
  }

  // A run that must fail with `status` and leave the whole test folder as it was.
  RunSeen ExpectFailed(const std::wstring& target, InstallStatus status) {
    FolderSnapshot everything(root_);
    RunSeen seen = Run(target);
    EXPECT_EQ(seen.result.status, status) << Describe(seen.result);
    ExpectFailureProgress(seen.progress);
    everything.ExpectUnchanged("the test folder");
    return seen;
  }

  // An earlier install made by a run, with a file the user put there.
  std::wstring MakeEarlierInstall(const std::wstring& target) {
    RunSeen seen = Run(target);
    EXPECT_TRUE(seen.result.Succeeded()) << Describe(seen.result);
    WriteTextFile(target + L"\\notes.txt", "the user's notes");
    return target;
  }

  std::wstring root_;
  Distribution distribution_;
};

// Each request, the result it gives and what stays. The reinstall rows start from an install
// made by a run, so their record is the engine's own.
TEST_F(InstallEngineTest, EachRequestGivesItsResultAndItsProgress) {
  struct Case {
    const char* what;
    std::function<std::wstring()> prepare;  // gives the target
    InstallStatus status;
    TargetRefusal refusal;
    std::wstring detail;
  };
  const std::wstring& root = root_;
  const std::vector<Case> cases = {
      {"a missing folder two levels down", [&]() { return root + L"\\a\\b\\Q"; },
       InstallStatus::kSucceeded, kTargetAccepted, L""},
      {"an empty folder",
       [&]() {
         CreateFolders(root + L"\\empty");
         return root + L"\\empty";
       },
       InstallStatus::kSucceeded, kTargetAccepted, L""},
      {"an empty text", [&]() { return std::wstring(); },
       InstallStatus::kRefused, kTargetEmpty, L""},
      {"a drive root", [&]() { return std::wstring(L"C:\\"); },
       InstallStatus::kRefused, kTargetRoot, L""},
      {"a file",
       [&]() {
         WriteTextFile(root + L"\\file", "a file");
         return root + L"\\file";
       },
       InstallStatus::kRefused, kTargetIsFile, L""},
      {"a folder holding some chrome.exe",
       [&]() {
         WriteTextFile(root + L"\\tools\\chrome.exe", "a tool");
         return root + L"\\tools";
       },
       InstallStatus::kRefused, kTargetNotEarlierInstall, L""},
      {"the payload folder", [&]() { return distribution_.payload; },
       InstallStatus::kRefused, kTargetSetupFolder, L""},
      {"a folder inside the payload",
       [&]() { return distribution_.payload + L"\\new"; },
       InstallStatus::kRefused, kTargetSetupFolder, L""},
      {"a folder holding the current directory", [&]() { return root; },
       InstallStatus::kRefused, kTargetSetupFolder, L""},
      {"the user's desktop",
       [&]() {
         wchar_t desktop[MAX_PATH] = {};
         SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
         return std::wstring(desktop);
       },
       InstallStatus::kRefused, kTargetSystemFolder, L""},
      {"a folder whose payload paths would reach MAX_PATH",
       [&]() { return root + L"\\" + std::wstring(230 - root.size(), L'p'); },
       InstallStatus::kRefused, kTargetPayloadPathTooLong, L""},
      {"a folder below a file",
       [&]() {
         WriteTextFile(root + L"\\plain", "a file");
         return root + L"\\plain\\Q";
       },
       InstallStatus::kRefused, kTargetUnderFile, root + L"\\plain"},
      {"an earlier install whose user entry has a payload name",
       [&]() {
         std::wstring target = MakeEarlierInstall(root + L"\\clash");
         std::vector<std::wstring> names = PayloadTopLevelNames();
         names.erase(std::find(names.begin(), names.end(), L"uninstall.exe"));
         WriteInstallRecord(target, names);
         return target;
       },
       InstallStatus::kRefused, kTargetKeptEntryClash, L"uninstall.exe"},
      {"a foreign folder of the staged install's name beside it",
       [&]() {
         std::wstring target = MakeEarlierInstall(root + L"\\taken");
         WriteTextFile(target + L".~new\\mine.txt", "not setup's");
         return target;
       },
       InstallStatus::kRefused, kTargetWorkFolderInTheWay, root + L"\\taken.~new"},
      {"a foreign file of the marker's name beside it",
       [&]() {
         std::wstring target = MakeEarlierInstall(root + L"\\marked");
         WriteTextFile(target + L".~setup", "not setup's");
         return target;
       },
       InstallStatus::kRefused, kTargetWorkFolderInTheWay, root + L"\\marked.~setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring target = c.prepare();
    if (c.status == InstallStatus::kSucceeded) {
      ExpectInstalled(target, InstalledTree());
      continue;
    }
    RunSeen seen = ExpectFailed(target, c.status);
    EXPECT_EQ(seen.result.refusal, c.refusal) << Describe(seen.result);
    EXPECT_EQ(std::wstring(seen.result.detail), c.detail);
    if (c.status == InstallStatus::kWin32Error) {
      EXPECT_NE(seen.result.win32Error, 0u);
    }
  }
}

TEST_F(InstallEngineTest, WithoutAPayloadTheRunFailsWithTheFileNotFoundError) {
  std::wstring elsewhere = root_ + L"\\elsewhere";
  CreateFolders(elsewhere);
  FolderSnapshot everything(root_);
  RunSeen seen = Run(root_ + L"\\Q", elsewhere);
  EXPECT_EQ(seen.result.status, InstallStatus::kPayloadMissing) << Describe(seen.result);
  EXPECT_EQ(seen.result.win32Error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ExpectFailureProgress(seen.progress);
  everything.ExpectUnchanged("the test folder");
}

// The record names what the run installed; a reinstall deletes what the record names and keeps
// the rest, user folders with their content included.
TEST_F(InstallEngineTest, AReinstallReplacesWhatTheRecordNamesAndKeepsEverythingElse) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  EXPECT_EQ(RecordedNames(target), PayloadTopLevelNames());
  WriteTextFile(target + L"\\Profile\\Default\\Bookmarks", "bookmarks");
  // Only the earlier payload had "old-only"; its record names it.
  WriteTextFile(target + L"\\old-only\\gone.dat", "earlier payload");
  std::vector<std::wstring> names = PayloadTopLevelNames();
  names.push_back(L"old-only");
  WriteInstallRecord(target, names);

  ExpectInstalled(target, With(InstalledTree(), {L"notes.txt", L"Profile\\",
                                                 L"Profile\\Default\\",
                                                 L"Profile\\Default\\Bookmarks"}));
  EXPECT_EQ(ReadTextFile(target + L"\\notes.txt"), "the user's notes");
}

// A folder without a record is an earlier install only where the Uninstall entry says so. What
// the new payload names at its top level is then the install's and is replaced, in any case of
// its name and with what is inside it; everything else is kept, and the log names it.
TEST_F(InstallEngineTest, AnInstallFromBeforeRecordsKeepsWhatTheNewPayloadDoesNotName) {
  RegistrySandbox sandbox;
  std::wstring target = root_ + L"\\Legacy";
  WriteTextFile(target + L"\\CHROME.EXE", "old browser");
  WriteTextFile(target + L"\\132.0.6834.226\\old.pak", "inside a folder the payload names");
  WriteTextFile(target + L"\\131.0.6778.205\\resources.pak", "an older version's folder");
  WriteTextFile(target + L"\\notes.txt", "the user's notes");
  ExpectFailed(target, InstallStatus::kRefused);

  const std::vector<std::wstring> keptNotes = {
      L"The earlier install has no record: \"131.0.6778.205\" kept: not named by the new "
      L"payload; setup cannot tell whether it is the browser's or yours.",
      L"The earlier install has no record: \"notes.txt\" kept: not named by the new payload; "
      L"setup cannot tell whether it is the browser's or yours.",
  };
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "current user" : "all users");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(root, layout::kUninstallKeyPath, &key), ERROR_SUCCESS);
    // Registered with another spelling of the same folder.
    std::wstring location = target + L"\\";
    for (wchar_t& c : location) c = static_cast<wchar_t>(towupper(c));
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    RunSeen seen = ExpectInstalled(
        target, With(InstalledTree(), {L"131.0.6778.205\\", L"131.0.6778.205\\resources.pak",
                                       L"notes.txt"}));
    EXPECT_EQ(ReadTextFile(target + L"\\notes.txt"), "the user's notes");
    EXPECT_EQ(ReadTextFile(target + L"\\131.0.6778.205\\resources.pak"), "an older version's folder");
    std::vector<std::wstring> notes = seen.notes;
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, keptNotes);
    RegDeleteKeyW(root, layout::kUninstallKeyPath);
    // Ready for the other root: an install from before records again.
    DeleteFileW((target + L"\\" + kInstallRecordName).c_str());
  }
}

// A run ended from outside leaves its marker, staged install and earlier install beside the
// folder in one of a few states; the next run puts each right first: it finishes the swap or
// brings the earlier install back, and keeps the user's file either way.
TEST_F(InstallEngineTest, TheNextRunPutsRightWhatAnEndedRunLeftBesideTheFolder) {
  struct Case {
    const char* what;
    bool targetThere;  // the install folder holds the earlier install (or, with "old", the new)
    bool newComplete;  // "new" holds a complete copy with its record
    bool newPartial;   // "new" holds part of a copy
    bool oldThere;     // "old" holds the earlier install
    std::vector<std::wstring> logged;  // what the log says the recovery did, in its order
  };
  const std::wstring newInPlace = L"the new install it had made complete was put in the install "
                                  L"folder's place.";
  const std::wstring earlierBack = L"the earlier install it had set aside was put back in the "
                                   L"install folder's place.";
  const std::wstring copyDeleted = L"the copy it had made beside the install folder, never put in "
                                   L"place, was deleted.";
  const std::wstring cleared = L"the earlier install it had set aside was cleared away, and the "
                               L"entries of yours in it were moved into the install.";
  const Case cases[] = {
      {"ended during the copy", true, false, true, false, {copyDeleted}},
      {"ended before the swap, the copy complete", true, true, false, false, {copyDeleted}},
      {"ended after moving the earlier install aside", false, true, false, true,
       {newInPlace, cleared}},
      {"ended after moving it aside with the copy incomplete", false, false, true, true,
       {earlierBack, copyDeleted}},
      {"ended after the swap, before the earlier install was deleted", true, false, false, true,
       {cleared}},
      {"ended after making the marker", true, false, false, false, {}},
  };
  const std::wstring earlier = root_ + L"\\earlier";
  MakeEarlierInstall(earlier);
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring target = root_ + L"\\Q" + std::to_wstring(++index);
    WriteTextFile(target + L".~setup", kMarkerText);
    if (c.oldThere) {
      ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(earlier)) + " " +
                               ShellQuoted(HostPath(target + L".~old"))),
                0);
    }
    if (c.targetThere) {
      // With "old" there the folder is the new install, without the user's file yet.
      ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(earlier)) + " " +
                               ShellQuoted(HostPath(target))),
                0);
      if (c.oldThere) DeleteFileW((target + L"\\notes.txt").c_str());
    }
    if (c.newComplete || c.newPartial) {
      std::wstring staged = target + L".~new";
      ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(distribution_.payload)) + " " +
                               ShellQuoted(HostPath(staged))),
                0);
      if (c.newComplete) WriteInstallRecord(staged, PayloadTopLevelNames());
      if (c.newPartial) DeleteFileW((staged + L"\\uninstall.exe").c_str());
    }

    RunSeen seen = ExpectInstalled(target, With(InstalledTree(), {L"notes.txt"}));
    EXPECT_EQ(ReadTextFile(target + L"\\notes.txt"), "the user's notes");
    std::vector<std::wstring> logged;
    for (const std::wstring& text : c.logged) {
      logged.push_back(L"An earlier run of setup was ended part-way: " + text);
    }
    EXPECT_EQ(seen.notes, logged);
  }
}

// A setup started while another puts right what an ended run left is told another setup is at
// work, as during any run, and changes nothing; the first one completes. The second starts at
// the moment the recovery puts the ended run's new install in place.
TEST_F(InstallEngineTest, ASetupStartedDuringARecoveryIsToldAnotherSetupIsAtWork) {
  const std::wstring earlier = root_ + L"\\earlier";
  MakeEarlierInstall(earlier);
  const std::wstring target = root_ + L"\\Quorvella";
  const std::wstring staged = target + L".~new";
  WriteTextFile(target + L".~setup", kMarkerText);
  for (const auto& copy : {std::make_pair(earlier, target + L".~old"),
                           std::make_pair(distribution_.payload, staged)}) {
    ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(copy.first)) + " " +
                             ShellQuoted(HostPath(copy.second))),
              0);
  }
  WriteInstallRecord(staged, PayloadTopLevelNames());

  bool recovering = false;
  SetupOutcome second;
  RunFaults faults;
  faults.atStep = [&](InstallStep step) { recovering = step == InstallStep::kRecovery; };
  faults.refuseRename = [&](const std::wstring& from, const std::wstring&) -> DWORD {
    if (!recovering || from != staged || second.exited) return ERROR_SUCCESS;
    FolderSnapshot everything(root_);
    second = RunSetup(L"--silent --no_message_boxes --no_registry_writes " + PathArgument(target),
                      distribution_.folder);
    everything.ExpectUnchanged("the test folder, by the second setup");
    return ERROR_SUCCESS;
  };
  RunSeen first = RunWith(target, faults);
  EXPECT_TRUE(second.exited) << "the recovery never put the new install in place";
  EXPECT_EQ(second.exitCode, testing_support::kExitInUse);
  EXPECT_EQ(first.result.status, InstallStatus::kSucceeded) << Describe(first.result);
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"notes.txt"}));
  EXPECT_EQ(StagingIn(root_), std::vector<std::wstring>()) << "left beside the folder";
}

// A run ended after the swap over an install from before records: the set-aside install has no
// record to tell its entries from the user's. The marker names the entries it owned; a marker of
// a setup that named none leaves it to the new install's record. Either way only what the new
// payload names goes, and the user's file and folder move into the install.
TEST_F(InstallEngineTest, AnEndedRunOverAnInstallFromBeforeRecordsKeepsWhatThePayloadDoesNotName) {
  const std::wstring installed = root_ + L"\\installed";
  Run(installed);
  const struct {
    const char* what;
    std::string marker;
  } cases[] = {
      {"the marker names the owned entries",
       std::string(kMarkerText) + "Entries of the earlier install:\r\nchrome.exe\r\n"
                                  "uninstall.exe\r\n"},
      {"the marker names none", kMarkerText},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring target = root_ + L"\\Q" + std::to_wstring(++index);
    WriteTextFile(target + L".~setup", c.marker);
    WriteTextFile(target + L".~old\\chrome.exe", "old browser");
    WriteTextFile(target + L".~old\\uninstall.exe", "old uninstaller");
    WriteTextFile(target + L".~old\\notes.txt", "the user's notes");
    WriteTextFile(target + L".~old\\User Data\\Default\\Cookies", "the user's cookies");
    ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(installed)) + " " +
                             ShellQuoted(HostPath(target))),
              0);
    ExpectInstalled(target, With(InstalledTree(), {L"notes.txt", L"User Data\\",
                                                   L"User Data\\Default\\",
                                                   L"User Data\\Default\\Cookies"}));
    EXPECT_EQ(ReadTextFile(target + L"\\User Data\\Default\\Cookies"), "the user's cookies");
  }
}

TEST_F(InstallEngineTest, TheMarkerOfAnotherRunningSetupStopsTheRunAndStays) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  std::wstring marker = target + L".~setup";
  WriteTextFile(marker, kMarkerText);
  // The running setup keeps its marker open, sharing reading only.
  HeldFile held(marker, GENERIC_WRITE, FILE_SHARE_READ);
  RunSeen seen = ExpectFailed(target, InstallStatus::kInUse);
  EXPECT_TRUE(seen.result.anotherSetup);
  EXPECT_EQ(std::wstring(seen.result.detail), marker);
}

// Wine's shell copy skips a payload file that another program holds open without sharing and
// still returns 0; the check of what arrived finds the file missing.
TEST_F(InstallEngineTest, ACopyMissingAPayloadFileIsRefusedByTheCheckOfWhatArrived) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  HeldFile held(distribution_.payload + L"\\132.0.6834.226\\Locales\\de.pak", GENERIC_READ, 0);
  RunSeen seen = ExpectFailed(target, InstallStatus::kIncomplete);
  EXPECT_EQ(std::wstring(seen.result.detail), L"132.0.6834.226\\Locales\\de.pak");
}

// The browser running from the earlier install: its image may be opened for DELETE (a running
// program may be renamed), not for writing. A file held open is found the same way.
TEST_F(InstallEngineTest, AProgramOfTheEarlierInstallRunningStopsTheRunUntilItEnds) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  for (const wchar_t* program : {L"chrome.exe", L"uninstall.exe"}) {
    SCOPED_TRACE(Narrow(program));
    SuspendedProgram running(target + L"\\" + program);
    RunSeen seen = ExpectFailed(target, InstallStatus::kInUse);
    EXPECT_EQ(std::wstring(seen.result.detail), target + L"\\" + program);
    EXPECT_FALSE(seen.result.anotherSetup);
  }
  {
    std::wstring pak = target + L"\\132.0.6834.226\\resources.pak";
    HeldFile held(pak, GENERIC_READ, FILE_SHARE_READ);
    RunSeen seen = ExpectFailed(target, InstallStatus::kInUse);
    EXPECT_EQ(std::wstring(seen.result.detail), pak);
  }
  ExpectInstalled(target, With(InstalledTree(), {L"notes.txt"}));
}

// Links: one in the earlier install (to a folder or to a file, at the top, deep inside, or in
// place of a payload file) is refused by name; a folder that is a link is refused. What they
// point to stays, and so does the earlier install. (The end-to-end test shows one of them in its
// box and exit code.)
TEST_F(InstallEngineTest, LinksInTheEarlierInstallAndATargetThatIsALinkAreRefused) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  WriteTextFile(root_ + L"\\outside\\folder\\keep.txt", "the user's");
  WriteTextFile(root_ + L"\\outside\\folder\\sub\\deep.txt", "the user's too");
  WriteTextFile(root_ + L"\\outside\\file.txt", "the user's");
  const struct {
    const wchar_t* entry;
    const wchar_t* pointsTo;
  } links[] = {
      {L"Linked Folder", L"\\outside\\folder"},
      {L"linked.txt", L"\\outside\\file.txt"},
      {L"132.0.6834.226\\Locales\\linked", L"\\outside\\folder"},
      {L"132.0.6834.226\\resources.pak", L"\\outside\\file.txt"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(Narrow(link.entry));
    const std::wstring path = target + L"\\" + link.entry;
    const std::wstring aside = path + L".aside";
    bool replaced = IsFile(path);
    if (replaced) {
      ASSERT_TRUE(MoveFileW(path.c_str(), aside.c_str()));
    }
    {
      ScopedLink made(path, root_ + link.pointsTo);
      RunSeen seen = ExpectFailed(target, InstallStatus::kRefused);
      EXPECT_EQ(seen.result.refusal, kTargetHoldsLink) << Describe(seen.result);
      EXPECT_EQ(std::wstring(seen.result.detail), link.entry);
    }
    if (replaced) {
      ASSERT_TRUE(MoveFileW(aside.c_str(), path.c_str()));
    }
  }

  ScopedLink linkedInstall(root_ + L"\\Linked Install", target);
  RunSeen seen = ExpectFailed(root_ + L"\\Linked Install", InstallStatus::kRefused);
  EXPECT_EQ(seen.result.refusal, kTargetIsLink) << Describe(seen.result);
}

// The payload folder and the current directory under other names: another drive letter for the
// distribution or for a folder above it, a link to it. By final path and file identity each is
// the payload, the current directory or a folder holding them; the other drive's root is a
// root. (Under Wine a folder that a drive letter maps is that drive's root by its final path,
// whatever name opened it, so each drive is mapped on its own. The end-to-end test shows one of
// them in its box and exit code.)
TEST_F(InstallEngineTest, TheDistributionUnderOtherNamesIsRefused) {
  auto ExpectRefusedAs = [this](const std::wstring& target, TargetRefusal refusal) {
    SCOPED_TRACE(Narrow(target));
    RunSeen seen = ExpectFailed(target, InstallStatus::kRefused);
    EXPECT_EQ(seen.result.refusal, refusal) << Describe(seen.result);
  };
  {
    ScopedDriveAlias alias(L'W', distribution_.folder);
    ASSERT_TRUE(alias.Ready());
    for (const std::wstring& target :
         {alias.Root() + L"\\Quorvella", alias.Root() + L"\\Quorvella\\inside",
          alias.Root() + L"\\Quorvella\\132.0.6834.226"}) {
      ExpectRefusedAs(target, kTargetSetupFolder);
    }
    ExpectRefusedAs(alias.Root() + L"\\", kTargetRoot);
  }
  {
    // The folder that holds the test's folder, under another letter: the test's folder and
    // the distribution in it under another name.
    const size_t name = root_.find_last_of(L'\\');
    ScopedDriveAlias alias(L'O', root_.substr(0, name));
    ASSERT_TRUE(alias.Ready());
    const std::wstring above = alias.Root() + root_.substr(name);
    ASSERT_TRUE(IsFile(above + L"\\dist\\Quorvella\\chrome.exe"));
    for (const std::wstring& target : {above + L"\\dist\\Quorvella", above + L"\\dist", above}) {
      ExpectRefusedAs(target, kTargetSetupFolder);
    }
  }
  ScopedLink link(root_ + L"\\dist-link", distribution_.folder);
  for (const std::wstring& target : {root_ + L"\\dist-link\\Quorvella", root_ + L"\\dist-link"}) {
    ExpectRefusedAs(target, kTargetSetupFolder);
  }
}

// A drive of its own: the space check refuses a payload larger than its free space, naming
// both figures; on a drive large enough the bar moves while the copy runs.
TEST_F(InstallEngineTest, FreeSpaceIsCheckedFirstAndTheBarMovesWithTheCopy) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  for (int i = 0; i < 150; ++i) {
    WriteTextFile(distribution_.payload + L"\\bulk\\part" + std::to_wstring(i) + L".bin",
                  std::string(64 * 1024, static_cast<char>('a' + i % 26)));
  }
  // Both drives are there at once: under Wine a tmpfs mounted after another was unmounted can
  // take the same device number, and the test process would then name its files by the letter
  // of the drive that went.
  ScopedTmpfsDrive small(L'U', "size=4m");
  ASSERT_TRUE(small.Ready());
  ScopedTmpfsDrive large(L'V', "size=64m");
  ASSERT_TRUE(large.Ready());
  {
    FolderSnapshot everything(root_);
    RunSeen seen = Run(small.Root() + L"\\Quorvella");
    EXPECT_EQ(seen.result.status, InstallStatus::kNotEnoughSpace) << Describe(seen.result);
    EXPECT_GT(seen.result.neededBytes, 150ull * 64 * 1024);
    EXPECT_LT(seen.result.freeBytes, seen.result.neededBytes);
    EXPECT_GT(seen.result.freeBytes, 3ull * 1024 * 1024);
    ExpectFailureProgress(seen.progress);
    EXPECT_EQ(ListTree(small.Root()), std::vector<std::wstring>());
    everything.ExpectUnchanged("the test folder");
  }
  // The run is held where the copy has returned and the bar still follows it, until the bar
  // has shown a position of the copy: whatever the speed of the machine, it moves between 10
  // and 50.
  RunFaults holdTheCopy;
  holdTheCopy.holdTheCopyForTheBar = true;
  RunSeen seen = RunWith(large.Root() + L"\\Quorvella", holdTheCopy);
  EXPECT_EQ(seen.result.status, InstallStatus::kSucceeded) << Describe(seen.result);
  ExpectSuccessProgress(seen.progress);
  EXPECT_TRUE(seen.copyPositionWhileHeld) << "no position during the copy: "
                                          << Positions(seen.progress);
  EXPECT_GE(seen.progress.size(), 6u) << Positions(seen.progress);
}

// Another program fills the install folder's drive once the copy step has begun, after the
// checks found room: under Wine the shell copy then reports success for what it skipped. The
// run ends as a full drive all the same, with the unattended exit code 4 and the full-drive
// box, whose figures are those the check before a copy gives now (the free space in KB); the
// earlier install stays as it was, and the drive holds nothing of the run beside it, only the
// other program's file. Once that file is gone the same run goes through.
TEST_F(InstallEngineTest, ADriveAnotherProgramFillsDuringTheCopyIsAFullDrive) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  WriteTextFile(distribution_.payload + L"\\132.0.6834.226\\resources.pak",
                std::string(1024 * 1024, 'r'));
  ScopedTmpfsDrive drive(L'X', "size=4m");
  ASSERT_TRUE(drive.Ready());
  const std::wstring root = drive.Root() + L"\\";
  auto freeBytes = [&]() {
    ULARGE_INTEGER available = {};
    EXPECT_TRUE(GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr));
    return available.QuadPart;
  };
  const std::wstring target = MakeEarlierInstall(drive.Root() + L"\\Apps\\Quorvella");
  ASSERT_GT(freeBytes(), 2u * 1024 * 1024) << "no room for a second install";
  FolderSnapshot earlier(target);

  const std::wstring filler = root + L"filler.bin";
  // What the other program leaves free: some 600 KB (the copy skips what does not fit), or
  // nothing (not even the marker's text fits).
  for (ULONGLONG left : {600ull * 1024, 0ull}) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    RunFaults faults;
    faults.atStep = [&](InstallStep step) {
      if (step != InstallStep::kCopy) return;
      const ULONGLONG fill = (freeBytes() - left) / 4096 * 4096;
      ASSERT_EQ(RunUnixCommand("head -c " + std::to_string(fill) + " /dev/zero > " +
                               ShellQuoted(HostPath(filler))),
                0);
    };
    RunSeen seen = RunWith(target, faults);
    EXPECT_EQ(seen.result.status, InstallStatus::kNotEnoughSpace) << Describe(seen.result);
    EXPECT_EQ(static_cast<DWORD>(UnattendedExitCode(seen.result)),
              testing_support::kExitNotEnoughSpace);
    ExpectFailureProgress(seen.progress);
    earlier.ExpectUnchanged("the earlier install");
    EXPECT_EQ(TopLevelNames(root), (std::vector<std::wstring>{L"Apps\\", L"filler.bin"}));
    EXPECT_EQ(TopLevelNames(drive.Root() + L"\\Apps"), std::vector<std::wstring>{L"Quorvella\\"});

    // The box: the free space as the drive has it now, in KB; the need as the check before a
    // copy puts it, which the next run, refused by that check, shows.
    const ULONGLONG freeNow = freeBytes();
    ASSERT_LT(freeNow, 1024u * 1024);
    MessageBoxRecorder boxes;
    ShowFailureMessage(nullptr, seen.result, target.c_str());
    RunSeen refused = Run(target);
    EXPECT_EQ(refused.result.status, InstallStatus::kNotEnoughSpace) << Describe(refused.result);
    ShowFailureMessage(nullptr, refused.result, target.c_str());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    const std::wstring text = boxes.Boxes()[0].text;
    EXPECT_EQ(Narrow(boxes.Boxes()[0].caption), "Quorvella Setup");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(text.rfind(L"Quorvella cannot be installed into the folder \"" + target +
                             L"\": there is not enough free space on its drive. Quorvella needs ",
                         0),
              0u)
        << Narrow(text);
    EXPECT_NE(text.find(L", and " + std::to_wstring(freeNow / 1024) +
                        L" KB are free.\nPlease free some space or choose another folder and try "
                        L"again."),
              std::wstring::npos)
        << Narrow(text);
    EXPECT_EQ(Narrow(text), Narrow(boxes.Boxes()[1].text));
    earlier.ExpectUnchanged("the earlier install");
    ASSERT_TRUE(DeleteFileW(filler.c_str()));
  }
  ExpectInstalled(target, With(InstalledTree(), {L"notes.txt"}));
}

// Links put into the earlier install while the copy runs, after the checks passed: a recorded
// folder and a recorded file replaced by links to folders outside, and a new link of the user's.
// None is followed: nothing outside changes, the new install is in place and complete, and the
// run says what it left beside it instead of success. Until the links are gone the next run
// refuses, naming one; then it finishes the work.
TEST_F(InstallEngineTest, LinksPutIntoTheEarlierInstallDuringTheCopyAreNeverFollowed) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  std::wstring outside = root_ + L"\\outside";
  WriteTextFile(outside + L"\\folder\\keep.txt", "the user's");
  WriteTextFile(outside + L"\\other\\keep.txt", "the user's too");
  FolderSnapshot untouched(outside);
  const std::wstring aside = target + L".~old";
  LinksRemovedAtEnd links({aside + L"\\132.0.6834.226", aside + L"\\uninstall.exe",
                           aside + L"\\Linked", target + L"\\132.0.6834.226",
                           target + L"\\uninstall.exe", target + L"\\Linked"});
  RunFaults faults;
  faults.atStep = [&](InstallStep step) {
    if (step != InstallStep::kCopy) return;
    ReplaceByLink(target + L"\\132.0.6834.226", outside + L"\\folder");
    ReplaceByLink(target + L"\\uninstall.exe", outside + L"\\other");
    MakeUnixLink(target + L"\\Linked", outside + L"\\folder");
  };
  RunSeen seen = RunWith(target, faults);
  EXPECT_EQ(seen.result.status, InstallStatus::kUnfinished) << Describe(seen.result);
  EXPECT_EQ(seen.result.leftBecause, LeftReason::kLink) << Describe(seen.result);
  EXPECT_TRUE(links.Holds(seen.result.detail)) << Describe(seen.result);
  EXPECT_EQ(seen.progress.back(), 0) << Positions(seen.progress);
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"notes.txt"}));
  untouched.ExpectUnchanged("the folders the links point to");
  EXPECT_EQ(StagingIn(root_), (std::vector<std::wstring>{L"Quorvella.~old\\", L"Quorvella.~setup"}));

  FolderSnapshot everything(root_);
  RunSeen refused = Run(target);
  EXPECT_EQ(refused.result.status, InstallStatus::kRefused) << Describe(refused.result);
  EXPECT_EQ(refused.result.refusal, kTargetHoldsLink) << Describe(refused.result);
  EXPECT_TRUE(links.Holds(refused.result.detail)) << Describe(refused.result);
  everything.ExpectUnchanged("the test folder");

  links.RemoveAll();
  ExpectInstalled(target, With(InstalledTree(), {L"notes.txt"}));
  untouched.ExpectUnchanged("the folders the links pointed to");
}

// Files and a folder the user makes in the install folder after the checks, while the copy
// runs, are the user's: they are in the new install afterwards, of an install with its record
// and of one from before records alike, and so is the file it held before the run.
TEST_F(InstallEngineTest, EntriesMadeInTheInstallFolderDuringTheCopyAreInTheInstallAfterwards) {
  RegistrySandbox sandbox;
  for (bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "an install with its record" : "an install from before records");
    std::wstring target = MakeEarlierInstall(root_ + (recorded ? L"\\Recorded" : L"\\Legacy"));
    if (!recorded) {
      ASSERT_TRUE(DeleteFileW((target + L"\\" + kInstallRecordName).c_str()));
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, layout::kUninstallKeyPath, &key), ERROR_SUCCESS);
      RegSetValueExW(key, L"InstallLocation", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(target.c_str()),
                     static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
    RunFaults faults;
    faults.atStep = [&](InstallStep step) {
      if (step != InstallStep::kCopy) return;
      WriteTextFile(target + L"\\made during the copy.txt", "new notes");
      WriteTextFile(target + L"\\Second Setup\\sub\\file.dat", "a second setup's work");
    };
    RunSeen seen = RunWith(target, faults);
    EXPECT_EQ(seen.result.status, InstallStatus::kSucceeded) << Describe(seen.result);
    std::vector<std::wstring> mine = {L"made during the copy.txt", L"Second Setup\\",
                                      L"Second Setup\\sub\\", L"Second Setup\\sub\\file.dat"};
    mine.push_back(L"notes.txt");
    EXPECT_EQ(ListTree(target), With(InstalledTree(), mine));
    EXPECT_EQ(ReadTextFile(target + L"\\Second Setup\\sub\\file.dat"), "a second setup's work");
    EXPECT_EQ(StagingIn(root_), std::vector<std::wstring>());
  }
}

// An entry held open while the earlier install is cleared away after the swap: one of the
// user's, which must move into the new install, or one of the earlier install's, which must
// go. The run tries again for a while, then says what it left and where instead of success;
// once the file is let go, the next run finishes: the user's file in the install, nothing
// beside it.
TEST_F(InstallEngineTest, AnEntryHeldAtTheEndOfTheSwapIsNeverReportedAsDone) {
  for (const wchar_t* held : {L"notes.txt", L"chrome.exe"}) {
    SCOPED_TRACE(Narrow(held));
    // Named so that no folder of it ends in ".exe": Wine drops the execute bits of a folder
    // whose new name no longer does, which only root passes.
    std::wstring target = MakeEarlierInstall(root_ + L"\\" + held + L" held");
    std::wstring heldPath = target + L".~old\\" + held;
    std::unique_ptr<HeldFile> holder;
    RunFaults faults;
    faults.inUseRetryMs = kShortRetryMs;
    faults.atStep = [&](InstallStep step) {
      if (step == InstallStep::kClearSetAside) {
        holder.reset(new HeldFile(heldPath, GENERIC_READ, 0));
      }
    };
    RunSeen seen = RunWith(target, faults);
    EXPECT_EQ(seen.result.status, InstallStatus::kUnfinished) << Describe(seen.result);
    EXPECT_EQ(seen.result.win32Error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(std::wstring(seen.result.detail), heldPath);
    EXPECT_EQ(seen.progress.back(), 0) << Positions(seen.progress);
    EXPECT_TRUE(IsFile(heldPath)) << "the held file is where it was";
    EXPECT_EQ(RecordedNames(target), PayloadTopLevelNames()) << "the new install is in place";
    // Held still, the next run's recovery names it, and the log says why.
    RunFaults stillHeld;
    stillHeld.inUseRetryMs = kShortRetryMs;
    RunSeen again = RunWith(target, stillHeld);
    EXPECT_EQ(again.result.status, InstallStatus::kInUse) << Describe(again.result);
    EXPECT_EQ(std::wstring(again.result.detail), heldPath);
    ASSERT_FALSE(again.notes.empty());
    EXPECT_EQ(again.notes.back(), L"An earlier run of setup was ended part-way: setup could not "
                                  L"delete or move \"" + heldPath +
                                  L"\": Windows reported error 32.");
    holder.reset();
    ExpectInstalled(target, With(InstalledTree(), {L"notes.txt"}));
    EXPECT_EQ(ReadTextFile(target + L"\\notes.txt"), "the user's notes");
  }
}

// Renames of the swap that Windows refuses for a moment (a scanner holds a new file, a folder
// with a file open inside cannot be renamed) are tried again. Refused for good: the earlier
// install stays in place, or, when even the way back is refused, both installs are kept beside
// the folder and the next run puts the new one in place.
TEST_F(InstallEngineTest, SwapRenamesWindowsRefusesAreRetriedAndNeverLoseAnInstall) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  const std::wstring aside = target + L".~old";
  const std::wstring staged = target + L".~new";

  int refusals = 0;
  RunFaults briefly;
  briefly.refuseRename = [&](const std::wstring& from, const std::wstring&) -> DWORD {
    return from == target && ++refusals <= 3 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  };
  RunSeen retried = RunWith(target, briefly);
  EXPECT_EQ(retried.result.status, InstallStatus::kSucceeded) << Describe(retried.result);
  EXPECT_EQ(refusals, 4) << "three refusals, then the rename that went through";
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"notes.txt"}));

  RunFaults forGood;
  forGood.inUseRetryMs = kShortRetryMs;
  forGood.refuseRename = [&](const std::wstring& from, const std::wstring&) -> DWORD {
    return from == target ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  };
  FolderSnapshot everything(root_);
  RunSeen held = RunWith(target, forGood);
  EXPECT_EQ(held.result.status, InstallStatus::kInUse) << Describe(held.result);
  ExpectFailureProgress(held.progress);
  everything.ExpectUnchanged("the test folder");

  RunFaults noWayBack;
  noWayBack.inUseRetryMs = kShortRetryMs;
  noWayBack.refuseRename = [&](const std::wstring& from, const std::wstring&) -> DWORD {
    return from == staged || from == aside ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  };
  FolderSnapshot earlier(target);
  RunSeen kept = RunWith(target, noWayBack);
  EXPECT_EQ(kept.result.status, InstallStatus::kNotSwapped) << Describe(kept.result);
  EXPECT_EQ(kept.result.win32Error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(std::wstring(kept.result.detail), aside);
  EXPECT_EQ(std::wstring(kept.result.otherDetail), staged);
  EXPECT_FALSE(PathExists(target));
  EXPECT_EQ(ListTreeWithContents(aside), earlier.Entries()) << "the earlier install, whole";
  EXPECT_EQ(ListTree(staged), InstalledTree()) << "the new install, whole";
  ExpectInstalled(target, With(InstalledTree(), {L"notes.txt"}));
}

// What an ended run left is put right only where that destroys nothing: after a run ended
// between the swap's renames the user made the install folder again, or after a finished swap
// the user made an entry of the name of one set aside. The next run refuses, naming what is in
// the way, and keeps everything.
TEST_F(InstallEngineTest, WhatAnEndedRunLeftIsPutRightOnlyWhereNothingIsLost) {
  // The run refuses, naming the user's entry `name` left aside and the install's of that name.
  auto ExpectLeftAside = [this](const std::wstring& target, const std::wstring& name) {
    RunSeen seen = ExpectFailed(target, InstallStatus::kRefused);
    EXPECT_EQ(seen.result.refusal, kTargetKeptEntryLeftAside) << Describe(seen.result);
    EXPECT_EQ(std::wstring(seen.result.detail), target + L".~old\\" + name);
    EXPECT_EQ(std::wstring(seen.result.otherDetail), target + L"\\" + name);
    ASSERT_FALSE(seen.notes.empty());
    EXPECT_EQ(seen.notes.back(), L"An earlier run of setup was ended part-way: setup could not "
                                 L"delete or move \"" + target + L".~old\\" + name +
                                 L"\": its name is taken by \"" + target + L"\\" + name + L"\".");
  };
  const std::wstring earlier = root_ + L"\\earlier";
  MakeEarlierInstall(earlier);
  auto copy = [](const std::wstring& from, const std::wstring& to) {
    ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(from)) + " " +
                             ShellQuoted(HostPath(to))),
              0);
  };
  {
    SCOPED_TRACE("the install folder made again between the swap's renames");
    std::wstring target = root_ + L"\\Again";
    WriteTextFile(target + L".~setup", kMarkerText);
    copy(earlier, target + L".~old");
    copy(earlier, target + L".~new");
    DeleteFileW((target + L".~new\\notes.txt").c_str());
    WriteTextFile(target + L"\\letter.txt", "the user's new folder");
    RunSeen seen = ExpectFailed(target, InstallStatus::kRefused);
    EXPECT_EQ(seen.result.refusal, kTargetNotSetupsInstall) << Describe(seen.result);
    EXPECT_EQ(std::wstring(seen.result.detail), target);
  }
  {
    SCOPED_TRACE("an entry of a set-aside one's name made again after the swap");
    std::wstring target = root_ + L"\\Taken";
    WriteTextFile(target + L".~setup", kMarkerText);
    copy(earlier, target + L".~old");
    copy(earlier, target);
    WriteTextFile(target + L"\\notes.txt", "notes written since");
    ExpectLeftAside(target, L"notes.txt");
  }
  {
    SCOPED_TRACE("an entry of the user's set aside under a name the install's record lists");
    // The user's "extra.pak" was made in the install folder during a copy whose payload brought
    // one too; the install's own was then renamed away. Moved in, the user's file would count as
    // the browser's and go with the next install.
    std::wstring target = root_ + L"\\Claimed";
    WriteTextFile(target + L".~setup", kMarkerText);
    copy(earlier, target + L".~old");
    copy(earlier, target);
    DeleteFileW((target + L".~old\\notes.txt").c_str());
    std::vector<std::wstring> names = PayloadTopLevelNames();
    names.push_back(L"extra.pak");
    ASSERT_TRUE(DeleteFileW((target + L"\\" + kInstallRecordName).c_str()));
    WriteInstallRecord(target, names);
    WriteTextFile(target + L".~old\\extra.pak", "mine");
    ExpectLeftAside(target, L"extra.pak");
    EXPECT_EQ(ReadTextFile(target + L".~old\\extra.pak"), "mine");

    // Renamed as the box asks, it goes into the install under its new name, and stays there.
    ASSERT_TRUE(MoveFileW((target + L".~old\\extra.pak").c_str(),
                          (target + L".~old\\extra-mine.pak").c_str()));
    for (int run = 0; run < 2; ++run) {
      RunSeen again = Run(target);
      EXPECT_EQ(again.result.status, InstallStatus::kSucceeded) << Describe(again.result);
      EXPECT_EQ(ReadTextFile(target + L"\\extra-mine.pak"), "mine");
    }
  }
}

// A record line that names no plain top-level entry is ignored and goes to the log; nothing is
// deleted through it.
TEST_F(InstallEngineTest, RecordLinesThatNameNoPlainEntryAreIgnoredAndLogged) {
  std::wstring target = MakeEarlierInstall(root_ + L"\\Quorvella");
  WriteTextFile(root_ + L"\\dist\\kept.txt", "beside the payload");
  std::vector<std::wstring> names = PayloadTopLevelNames();
  names.push_back(L"..\\dist");
  names.push_back(L"C:\\quorvella-tests");
  names.push_back(L"notes.txt:stream");
  WriteInstallRecord(target, names);
  RunSeen seen = Run(target);
  EXPECT_EQ(seen.result.status, InstallStatus::kSucceeded) << Describe(seen.result);
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"notes.txt"}));
  EXPECT_EQ(ReadTextFile(root_ + L"\\dist\\kept.txt"), "beside the payload");
  ASSERT_EQ(seen.notes.size(), 3u);
  EXPECT_NE(seen.notes[0].find(L"\"..\\dist\""), std::wstring::npos) << Narrow(seen.notes[0]);
  EXPECT_NE(seen.notes[2].find(L"ignored"), std::wstring::npos) << Narrow(seen.notes[2]);
}

}  // namespace
