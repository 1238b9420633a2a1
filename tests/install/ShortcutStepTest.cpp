// The shortcut step in this process, with the current user's desktop and Programs folders
// pointed at scratch folders (through a scratch HKEY_CURRENT_USER), so that folder lookups can be
// made to fail, to give paths too long for a link or a folder on a read-only drive, and COM
// initialisations can be counted; what the step reports it could not save.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>

#include "install/InstallRun.h"
#include "common/SystemLibraries.h"
#include "install/Shortcuts.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/RecordedFailures.h"
#include "support/ScopedDrives.h"
#include "support/UnixShell.h"

namespace {

using namespace testing_support;

const wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::wstring FolderLookup(int csidl, HRESULT* result) {
  wchar_t path[MAX_PATH] = {};
  *result = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

class ShortcutStepTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    scratchPath_ = L"Software\\QuorvellaTestSandbox\\shortcuts-" +
                   std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratchPath_.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &scratch_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratch_), ERROR_SUCCESS);
  }
  void TearDown() override {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (scratch_ != nullptr) RegCloseKey(scratch_);
    RegDeleteTreeW(HKEY_CURRENT_USER, scratchPath_.c_str());
  }

  // Points the current user's desktop and Programs folders at these paths, and checks that the
  // shell now answers with them (or fails for a missing folder), so that no test can reach the
  // prefix's real folders.
  void RedirectFolders(const std::wstring& desktop, const std::wstring& programs) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(scratch_, kUserShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const struct {
      const wchar_t* name;
      const std::wstring& path;
      int csidl;
    } folders[] = {{L"Desktop", desktop, CSIDL_DESKTOPDIRECTORY},
                   {L"Programs", programs, CSIDL_PROGRAMS}};
    for (const auto& folder : folders) {
      RegSetValueExW(key, folder.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.path.c_str()),
                     static_cast<DWORD>((folder.path.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    for (const auto& folder : folders) {
      HRESULT result = E_FAIL;
      std::wstring answer = FolderLookup(folder.csidl, &result);
      if (IsDirectory(folder.path)) {
        ASSERT_EQ(result, S_OK) << Narrow(folder.path);
        ASSERT_EQ(_wcsicmp(answer.c_str(), folder.path.c_str()), 0) << Narrow(answer);
      } else {
        ASSERT_TRUE(FAILED(result)) << "lookup of a missing folder gave " << Narrow(answer);
      }
    }
  }

  std::wstring Folder(const std::wstring& name) {
    std::wstring folder = root_ + L"\\" + name;
    CreateFolders(folder);
    return folder;
  }

  std::wstring root_;
  std::wstring scratchPath_;
  HKEY scratch_ = nullptr;
};

TEST_F(ShortcutStepTest, ALinkWhoseFolderFailsOrIsTooLongIsSkippedAndTheOtherSaved) {
  // With the 14 characters of "\Quorvella.lnk" a folder of 246 or more characters gives a link
  // path past 259 characters; 245 still fits.
  auto deep = [&](const std::wstring& name, size_t length) {
    return Folder(name + L"\\" + std::wstring(length - root_.size() - name.size() - 2, L'x'));
  };
  const struct {
    const char* name;
    std::wstring desktop;
    std::wstring programs;
    bool desktopLink;
    bool programsLink;
  } cases[] = {
      {"both usable", Folder(L"desk1"), Folder(L"prog1"), true, true},
      {"desktop path would be cut", deep(L"desk2", 246), Folder(L"prog2"), false, true},
      {"programs path would be cut", Folder(L"desk3"), deep(L"prog3", 250), true, false},
      {"longest desktop that fits", deep(L"desk4", 245), Folder(L"prog4"), true, true},
      {"desktop lookup fails", root_ + L"\\missing-desktop", Folder(L"prog5"), false, true},
      {"programs lookup fails", Folder(L"desk6"), root_ + L"\\missing-programs", true, false},
  };
  std::wstring target = Folder(L"browser");
  WriteTextFile(target + L"\\chrome.exe", "browser");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(RedirectFolders(c.desktop, c.programs));
    CreateShortcuts(target.c_str(), true, true, true, nullptr);
    const struct {
      const std::wstring& folder;
      bool linked;
    } expected[] = {{c.desktop, c.desktopLink}, {c.programs, c.programsLink}};
    for (const auto& e : expected) {
      std::vector<std::wstring> want;
      if (e.linked) want.push_back(L"Quorvella.lnk");
      // Nothing else: no link under a cut name, no folder made for a failed lookup.
      if (IsDirectory(e.folder)) {
        EXPECT_EQ(ListTree(e.folder), want) << Narrow(e.folder);
      } else {
        EXPECT_FALSE(e.linked);
      }
    }
  }
  EXPECT_FALSE(PathExists(root_ + L"\\missing-desktop"));
  EXPECT_FALSE(PathExists(root_ + L"\\missing-programs"));
}

// A link the step could not save is reported by its path with the error of the save; one whose
// folder lookup failed by its folder's description; one whose path would be cut by the cut path.
// The other link is still saved.
TEST_F(ShortcutStepTest, EveryLinkNotSavedIsReportedWithItsError) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  ScopedTmpfsDrive readOnly(L'M', "size=1m");
  ASSERT_TRUE(readOnly.Ready());
  const std::wstring lockedDesktop = readOnly.Root() + L"\\Desktop";
  CreateFolders(lockedDesktop);
  ASSERT_TRUE(readOnly.SetReadOnly(true));
  const std::wstring longDesktop =
      Folder(L"long\\" + std::wstring(250 - root_.size() - 6, L'x'));
  const struct {
    const char* name;
    std::wstring desktop;
    std::wstring programs;
    std::wstring failed;  // the failure's text; empty: none
    DWORD error;
  } cases[] = {
      {"both saved", Folder(L"desk1"), Folder(L"prog1"), L"", ERROR_SUCCESS},
      {"a desktop that may not be written", lockedDesktop, Folder(L"prog2"),
       lockedDesktop + L"\\Quorvella.lnk", ERROR_ACCESS_DENIED},
      {"no Programs folder", Folder(L"desk3"), root_ + L"\\missing-programs",
       L"the Start menu's Programs folder of the current user", ERROR_FILE_NOT_FOUND},
      {"a desktop path that would be cut", longDesktop, Folder(L"prog4"),
       (longDesktop + L"\\Quorvella.lnk").substr(0, MAX_PATH - 1), ERROR_FILENAME_EXCED_RANGE},
  };
  std::wstring target = Folder(L"browser");
  WriteTextFile(target + L"\\chrome.exe", "browser");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(RedirectFolders(c.desktop, c.programs));
    RecordedFailures failures;
    CreateShortcuts(target.c_str(), true, false, false, failures.Get());
    if (c.failed.empty()) {
      EXPECT_EQ(failures.All(), std::vector<std::wstring>());
      EXPECT_FALSE(failures.Kept().Any());
      continue;
    }
    EXPECT_EQ(failures.All(), std::vector<std::wstring>{FailureLine(c.failed, c.error)});
    EXPECT_EQ(Narrow(failures.Kept().first), Narrow(c.failed));
    EXPECT_EQ(failures.Kept().firstError, c.error);
  }
  EXPECT_TRUE(IsFile(root_ + L"\\prog2\\Quorvella.lnk")) << "the other link was not saved";
  EXPECT_TRUE(IsFile(root_ + L"\\desk3\\Quorvella.lnk")) << "the other link was not saved";
  EXPECT_TRUE(ListTree(lockedDesktop).empty());
}

// What lies at a link's name before the step: a link of the user's is replaced, but what is no
// plain file of that name (a link to another place, a folder) is left as it is and reported, and
// nothing is written elsewhere through it.
TEST_F(ShortcutStepTest, AnEntryOfTheLinksNameThatIsNoPlainFileIsLeftAndReported) {
  std::wstring target = Folder(L"browser");
  WriteTextFile(target + L"\\chrome.exe", "browser");
  std::wstring elsewhere = Folder(L"elsewhere");
  const std::wstring usersFile = elsewhere + L"\\notes.txt";
  const std::wstring missingFile = elsewhere + L"\\made-through-a-link.lnk";
  enum class InTheWay {
    kUsersLink, kLinkToAFile, kHardLink, kDanglingLink, kLinkToAFolder, kFolder
  };
  const struct {
    const char* what;
    InTheWay inTheWay;
  } cases[] = {
      {"a link of the user's", InTheWay::kUsersLink},
      {"a link to another file", InTheWay::kLinkToAFile},
      {"another name of a file elsewhere", InTheWay::kHardLink},
      {"a link that leads nowhere yet", InTheWay::kDanglingLink},
      {"a link to another folder", InTheWay::kLinkToAFolder},
      {"a folder", InTheWay::kFolder},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring desktop = Folder(L"desk" + std::to_wstring(++round));
    std::wstring programs = Folder(L"prog" + std::to_wstring(round));
    ASSERT_NO_FATAL_FAILURE(RedirectFolders(desktop, programs));
    WriteTextFile(usersFile, "the user's notes");
    DeleteFileW(missingFile.c_str());
    WriteTextFile(elsewhere + L"\\folder\\kept.txt", "kept");
    const std::wstring desktopLink = desktop + L"\\Quorvella.lnk";
    std::unique_ptr<ScopedLink> link;
    switch (c.inTheWay) {
      case InTheWay::kUsersLink: WriteTextFile(desktopLink, "the user's own link"); break;
      case InTheWay::kLinkToAFile: link.reset(new ScopedLink(desktopLink, usersFile)); break;
      case InTheWay::kHardLink:
        ASSERT_TRUE(CreateHardLinkW(desktopLink.c_str(), usersFile.c_str(), nullptr));
        break;
      case InTheWay::kDanglingLink: link.reset(new ScopedLink(desktopLink, missingFile)); break;
      case InTheWay::kLinkToAFolder:
        link.reset(new ScopedLink(desktopLink, elsewhere + L"\\folder"));
        break;
      case InTheWay::kFolder: WriteTextFile(desktopLink + L"\\kept.txt", "kept"); break;
    }
    FolderSnapshot outside(elsewhere);
    RecordedFailures failures;
    CreateShortcuts(target.c_str(), true, false, false, failures.Get());
    outside.ExpectUnchanged("the folder outside the shell folders");
    EXPECT_FALSE(PathExists(missingFile));
    EXPECT_TRUE(IsFile(programs + L"\\Quorvella.lnk")) << "the other link was not saved";
    if (c.inTheWay == InTheWay::kUsersLink) {
      EXPECT_EQ(failures.All(), std::vector<std::wstring>());
      EXPECT_NE(ReadTextFile(desktopLink), "the user's own link");
      continue;
    }
    EXPECT_EQ(failures.All(),
              std::vector<std::wstring>{FailureLine(desktopLink, ERROR_ALREADY_EXISTS)});
    if (c.inTheWay == InTheWay::kFolder) {
      EXPECT_EQ(ListTree(desktopLink), std::vector<std::wstring>{L"kept.txt"});
    }
  }
}

// Runs the step on a new thread that already has COM in the multithreaded apartment.
struct ApartmentRun {
  const wchar_t* target;
  RecordedFailures failures;
};

DWORD WINAPI ShortcutsInMultithreadedApartment(void* parameter) {
  ApartmentRun* run = static_cast<ApartmentRun*>(parameter);
  HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  CreateShortcuts(run->target, true, false, false, run->failures.Get());
  // The step must have left the thread's apartment as it was: still multithreaded.
  HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(again)) CoUninitialize();
  if (SUCCEEDED(joined)) CoUninitialize();
  return SUCCEEDED(joined) && again == S_FALSE ? 0 : 1;
}

TEST_F(ShortcutStepTest, AThreadInAnotherApartmentModeGetsNoLinks) {
  std::wstring desktop = Folder(L"desktop");
  std::wstring programs = Folder(L"programs");
  ASSERT_NO_FATAL_FAILURE(RedirectFolders(desktop, programs));
  std::wstring target = root_ + L"\\browser";
  ApartmentRun run;
  run.target = target.c_str();
  HANDLE thread = CreateThread(nullptr, 0, ShortcutsInMultithreadedApartment, &run, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeThread(thread, &exitCode);
  CloseHandle(thread);
  EXPECT_EQ(exitCode, 0u) << "the thread's apartment was changed";
  EXPECT_EQ(ListTree(desktop).size(), 0u);
  EXPECT_EQ(ListTree(programs).size(), 0u);
  // Both links reported, with the error of the refused initialisation.
  const DWORD changedMode = static_cast<DWORD>(RPC_E_CHANGED_MODE);
  EXPECT_EQ(run.failures.All(),
            (std::vector<std::wstring>{FailureLine(desktop + L"\\Quorvella.lnk", changedMode),
                                       FailureLine(programs + L"\\Quorvella.lnk", changedMode)}));
}

// COM's initialisation as the install makes it, through the functions setup loads, counted on
// whichever thread makes it: the run may set its links up on a helper thread of its own.
struct ComCalls {
  LONG initializations = 0;
  LONG uninitializations = 0;
  DWORD initializingThread = 0;
  DWORD uninitializingThread = 0;
  APTTYPE apartment = static_cast<APTTYPE>(-2);  // none seen
};
ComCalls g_comCalls;
decltype(loaded::CoInitialize) g_realCoInitialize = nullptr;
decltype(loaded::CoUninitialize) g_realCoUninitialize = nullptr;

HRESULT WINAPI CountingCoInitialize(LPVOID reserved) {
  HRESULT result = g_realCoInitialize(reserved);
  InterlockedIncrement(&g_comCalls.initializations);
  g_comCalls.initializingThread = GetCurrentThreadId();
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (SUCCEEDED(CoGetApartmentType(&type, &qualifier))) g_comCalls.apartment = type;
  return result;
}

void WINAPI CountingCoUninitialize() {
  InterlockedIncrement(&g_comCalls.uninitializations);
  g_comCalls.uninitializingThread = GetCurrentThreadId();
  g_realCoUninitialize();
}

// Counts the install's COM calls for the object's lifetime.
class ScopedComCounting {
 public:
  ScopedComCounting() {
    g_comCalls = ComCalls();
    g_realCoInitialize = loaded::CoInitialize;
    g_realCoUninitialize = loaded::CoUninitialize;
    loaded::CoInitialize = CountingCoInitialize;
    loaded::CoUninitialize = CountingCoUninitialize;
  }
  ~ScopedComCounting() {
    loaded::CoInitialize = g_realCoInitialize;
    loaded::CoUninitialize = g_realCoUninitialize;
  }
  ScopedComCounting(const ScopedComCounting&) = delete;
  ScopedComCounting& operator=(const ScopedComCounting&) = delete;
};

TEST_F(ShortcutStepTest, AnInstallInitialisesComOnlyForItsShortcuts) {
  std::wstring desktop = Folder(L"desktop");
  std::wstring programs = Folder(L"programs");
  ASSERT_NO_FATAL_FAILURE(RedirectFolders(desktop, programs));
  Distribution distribution = MakeDistribution(root_ + L"\\dist");
  ScopedCurrentDirectory directory(distribution.folder);

  for (int createShortcuts : {0, 1}) {
    SCOPED_TRACE(createShortcuts);
    std::wstring target = root_ + L"\\target" + std::to_wstring(createShortcuts);
    InstallRequest request;
    request.targetFolder = target.c_str();
    request.createShortcuts = createShortcuts != 0;
    request.noRegistryWrites = true;
    request.stillwrenMode = true;
    request.classicTheme = true;
    InstallResult result;
    {
      ScopedComCounting counting;
      result = RunInstall(request, InstallObserver());
    }
    EXPECT_EQ(static_cast<int>(result.status), static_cast<int>(InstallStatus::kSucceeded));
    EXPECT_EQ(g_comCalls.initializations, createShortcuts);
    EXPECT_EQ(g_comCalls.uninitializations, createShortcuts);
    if (createShortcuts) {
      // The first single-threaded apartment of a process is its main one.
      EXPECT_TRUE(g_comCalls.apartment == APTTYPE_STA || g_comCalls.apartment == APTTYPE_MAINSTA)
          << "apartment type " << g_comCalls.apartment;
      EXPECT_EQ(g_comCalls.uninitializingThread, g_comCalls.initializingThread)
          << "the apartment was left on another thread than it was entered on";
      EXPECT_TRUE(IsFile(desktop + L"\\Quorvella.lnk"));
      EXPECT_TRUE(IsFile(programs + L"\\Quorvella.lnk"));
    } else {
      EXPECT_EQ(ListTree(desktop).size(), 0u);
      EXPECT_EQ(ListTree(programs).size(), 0u);
    }
  }
}

}  // namespace
