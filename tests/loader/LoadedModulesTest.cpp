// What each mode of setup loads, from its start to its end: an unattended run loads neither the
// common controls nor the display driver (winex11.drv under Wine), which only the window needs
// and which under Wine cost several megabytes of memory and tens of milliseconds at start.
// The window loads both: a check that the test sees them where they are.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <psapi.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"

namespace {

using namespace testing_support;

const wchar_t kCommonControls[] = L"comctl32.dll";
const wchar_t kDisplayDriver[] = L"winex11.drv";

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// The path of a module as the debugger is told of it, from the handle of its file or, where
// there is none, from the process's mapping at `base`.
std::wstring ModulePath(HANDLE process, HANDLE file, void* base) {
  wchar_t path[MAX_PATH * 2] = {};
  if (file != nullptr && GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0) > 0) {
    return Lower(path);
  }
  if (GetMappedFileNameW(process, base, path, MAX_PATH * 2) > 0) return Lower(path);
  return L"<unnamed module>";
}

struct WindowOf {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindSetupWindow(HWND window, LPARAM parameter) {
  WindowOf* search = reinterpret_cast<WindowOf*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (processId != search->processId || !IsWindowVisible(window) ||
      wcscmp(className, L"MyWindowClass") != 0) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

struct DebuggedRun {
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  bool windowSeen = false;
  std::vector<std::wstring> modules;  // every module it mapped, by path, in lower case
};

// Runs setup as its debugger, which is told of every module the process maps, also of those it
// unloads again. A setup window is closed once it is visible, as a user would close it.
DebuggedRun RunWatchingModules(const std::wstring& arguments, const std::wstring& directory) {
  DebuggedRun run;
  std::wstring commandLine = L"\"" + ProgramFolder() + L"\\QuorvellaSetup.exe\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, directory.c_str(), &startup, &info)) {
    ADD_FAILURE() << "cannot start setup, error " << GetLastError();
    return run;
  }
  ULONGLONG deadline = GetTickCount64() + 60000;
  while (!run.ended && GetTickCount64() < deadline) {
    DEBUG_EVENT event = {};
    if (!WaitForDebugEvent(&event, 50)) {
      if (run.windowSeen) continue;
      WindowOf search{info.dwProcessId, nullptr};
      EnumWindows(FindSetupWindow, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) {
        run.windowSeen = true;
        PostMessageW(search.found, WM_CLOSE, 0, 0);
      }
      continue;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        run.modules.push_back(
            ModulePath(info.hProcess, event.u.LoadDll.hFile, event.u.LoadDll.lpBaseOfDll));
        if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The process's own handlers decide; only the loader's first breakpoint is the
        // debugger's.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        run.ended = true;
        run.exitCode = event.u.ExitProcess.dwExitCode;
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  if (!run.ended) {
    ADD_FAILURE() << "setup did not end: " << Narrow(arguments);
    TerminateProcess(info.hProcess, 99);
    DebugActiveProcessStop(info.dwProcessId);
  }
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return run;
}

bool Holds(const std::vector<std::wstring>& modules, const wchar_t* name) {
  return std::any_of(modules.begin(), modules.end(),
                     [&](const std::wstring& path) { return FileName(path) == name; });
}

std::string Listed(const std::vector<std::wstring>& modules) {
  std::string list;
  for (const std::wstring& module : modules) list += "\n  " + Narrow(module);
  return list;
}

class LoadedModulesTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveRegistration();
    RemoveLinks();
    root_ = FreshTestFolder();
  }
  void TearDown() override {
    RemoveRegistration();
    RemoveLinks();
  }
  std::wstring root_;
};

TEST_F(LoadedModulesTest, OnlyTheWindowLoadsTheCommonControlsAndTheDisplayDriver) {
  Distribution distribution = MakeDistribution(root_ + L"\\dist");
  const std::wstring target = root_ + L"\\target";
  const std::wstring path = L"\"--path=" + target + L"\"";
  const struct {
    const char* run;
    std::wstring arguments;
    DWORD exitCode;
    bool window;
    bool commonControls;
    bool displayDriver;
  } cases[] = {
      // Into a new folder, then over the earlier install, with its registration.
      {"unattended, no registry writes", L"--silent --no_registry_writes " + path, 1, false,
       false, false},
      {"unattended with registration", L"--silent " + path, 1, false, false, false},
      // Saving a link needs a single-threaded apartment, whose hidden window brings up Wine's
      // display driver (Windows has none to bring up): only the common controls are checked.
      {"unattended with links", L"--silent --shortcuts --no_registry_writes " + path, 1, false,
       false, true},
      {"the setup window", L"", 0, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    DebuggedRun run = RunWatchingModules(c.arguments, distribution.folder);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.windowSeen, c.window);
    EXPECT_TRUE(Holds(run.modules, L"shell32.dll")) << "no modules seen:" << Listed(run.modules);
    EXPECT_EQ(Holds(run.modules, kCommonControls), c.commonControls) << Listed(run.modules);
    if (!c.displayDriver || c.window) {
      EXPECT_EQ(Holds(run.modules, kDisplayDriver), c.displayDriver) << Listed(run.modules);
    }
  }
  EXPECT_EQ(ListTree(target), InstalledTree());
}

}  // namespace
