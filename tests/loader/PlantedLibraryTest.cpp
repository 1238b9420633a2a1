// Libraries planted where a web page or another user can leave files: beside a copy of setup in
// the folder that holds the distribution (a Downloads folder, started there as a double click
// starts it), and in the current directory of a setup started from elsewhere. None of them may
// run in setup; the unattended install with its links and the window's install work as ever.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SetupWindowDriver.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

constexpr int kIdShortcuts = 1003, kIdNoRegistry = 1004, kIdOk = 1006;

// Every library setup's process holds under Wine 8 (window, install and links; the test below
// checks the list stays complete), then libraries that Windows' own libraries load on demand on
// Windows and that are no known DLLs there.
const wchar_t* const kPlantedNames[] = {
    L"ntdll.dll",    L"kernelbase.dll", L"kernel32.dll", L"msvcrt.dll",   L"ucrtbase.dll",
    L"sechost.dll",  L"advapi32.dll",   L"zlib1.dll",    L"version.dll",  L"win32u.dll",
    L"user32.dll",   L"gdi32.dll",      L"imm32.dll",    L"winex11.drv",  L"uxtheme.dll",
    L"shcore.dll",   L"shlwapi.dll",    L"shell32.dll",  L"rpcrt4.dll",   L"combase.dll",
    L"ole32.dll",    L"comctl32.dll",   L"msimg32.dll",
    L"dwmapi.dll",   L"cryptbase.dll",  L"propsys.dll",  L"profapi.dll",  L"userenv.dll",
};

// The side-by-side assembly of common controls version 6, which the manifest asks for.
const wchar_t kCommonControls6[] = L"microsoft.windows.common-controls_6595b64144ccf1df_6.";

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

std::wstring WindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  EXPECT_NE(GetWindowsDirectoryW(folder, MAX_PATH), 0u);
  return Lower(folder) + L"\\";
}

// The paths of the modules process `processId` holds, in lower case.
std::vector<std::wstring> ModulesOf(DWORD processId) {
  std::vector<std::wstring> modules;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE) << GetLastError();
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32W module = {};
  module.dwSize = sizeof module;
  for (BOOL more = Module32FirstW(snapshot, &module); more;
       more = Module32NextW(snapshot, &module)) {
    modules.push_back(Lower(module.szExePath));
  }
  CloseHandle(snapshot);
  return modules;
}

// Reads a file of module paths, one a line, as the probe writes them.
std::vector<std::wstring> ModulesListedIn(const std::wstring& path) {
  std::vector<std::wstring> modules;
  std::wstring text = ReadUtf16File(path);
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    modules.push_back(Lower(text.substr(start, end - start)));
  }
  return modules;
}

// The libraries the program loads itself come from the Windows folder, common controls from the
// manifest's version 6. (Other modules may carry a planted file's path under Wine: where its
// search finds a planted file of a library it has built in, the libraries imported before the
// program runs and those its own libraries load on first use, it runs its built-in code under
// that path. The traces show whether planted code ran.)
void ExpectShellLibrariesFromWindows(const std::vector<std::wstring>& modules) {
  const std::wstring windows = WindowsFolder();
  for (const wchar_t* name : {L"shell32.dll", L"ole32.dll", L"comctl32.dll"}) {
    SCOPED_TRACE(Narrow(name));
    auto module = std::find_if(modules.begin(), modules.end(),
                               [&](const std::wstring& path) { return FileName(path) == name; });
    ASSERT_NE(module, modules.end()) << "not loaded";
    EXPECT_EQ(module->compare(0, windows.size(), windows), 0) << Narrow(*module);
    if (std::wstring(name) == L"comctl32.dll") {
      EXPECT_NE(module->find(kCommonControls6), std::wstring::npos) << Narrow(*module);
    }
  }
}

// Every library of the process, the program aside, is planted by the test under its name.
void ExpectAllPlanted(const std::vector<std::wstring>& modules, const std::wstring& program) {
  for (const std::wstring& module : modules) {
    if (module == Lower(program)) continue;
    bool planted = std::any_of(std::begin(kPlantedNames), std::end(kPlantedNames),
                               [&](const wchar_t* name) { return FileName(module) == name; });
    EXPECT_TRUE(planted) << "a library the test does not plant: " << Narrow(module);
  }
}

// A copy of the planted library under every name in `folder`.
void Plant(const std::wstring& folder) {
  const std::wstring planted = ProgramFolder() + L"\\loader\\PlantedLibrary.dll";
  for (const wchar_t* name : kPlantedNames) CopyFileOrFail(planted, folder + L"\\" + name);
}

// "<library>.trace by <process>" for each planted library in `folder` that a process loaded.
std::vector<std::wstring> Traces(const std::wstring& folder) {
  std::vector<std::wstring> traces;
  for (const std::wstring& name : TopLevelNames(folder)) {
    if (name.size() > 6 && name.compare(name.size() - 6, 6, L".trace") == 0) {
      traces.push_back(name + L" by " + ReadUtf16File(folder + L"\\" + name));
    }
  }
  return traces;
}

// Where the libraries are planted, and the setup that is started there.
struct Placement {
  const char* description;
  std::wstring program;           // empty: the build's own QuorvellaSetup.exe
  std::wstring currentDirectory;  // holds the distribution
  std::wstring plantedIn;
};

class PlantedLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveInstallTraces();
    root_ = FreshTestFolder();
  }
  void TearDown() override { RemoveInstallTraces(); }

  // The two placements, each with a distribution of its own.
  std::vector<Placement> Placements() {
    std::wstring downloads = MakeDistribution(root_ + L"\\Downloads").folder;
    CopyFileOrFail(ProgramFolder() + L"\\QuorvellaSetup.exe", downloads + L"\\QuorvellaSetup.exe");
    Plant(downloads);
    std::wstring current = MakeDistribution(root_ + L"\\current").folder;
    Plant(current);
    return {{"beside a copy of setup started in its folder", downloads + L"\\QuorvellaSetup.exe",
             downloads, downloads},
            {"in the current directory of setup started from elsewhere", L"", current, current}};
  }

  static void ExpectLinksTo(const std::wstring& target) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
      SCOPED_TRACE(csidl);
      LinkSeen link = LoadLink(LinkPath(csidl));
      ASSERT_TRUE(link.loaded);
      EXPECT_EQ(Narrow(Lower(link.target)), Narrow(Lower(target + L"\\chrome.exe")));
    }
  }

  std::wstring root_;
};

TEST_F(PlantedLibraryTest, NothingPlantedRunsInTheUnattendedInstallWithShortcuts) {
  int run = 0;
  for (const Placement& placement : Placements()) {
    SCOPED_TRACE(placement.description);
    std::wstring target = root_ + L"\\target" + std::to_wstring(++run);
    SetupProcess setup(L"--silent --shortcuts --no_registry_writes " + PathArgument(target),
                       placement.currentDirectory, WindowsVersion::kWin10, L"",
                       SetupProcess::User::kTests, placement.program);
    ASSERT_TRUE(setup.WaitForExit());
    EXPECT_EQ(setup.ExitCode(), 1u);
    EXPECT_TRUE(setup.UnansweredBoxes().empty());
    EXPECT_EQ(Traces(placement.plantedIn), std::vector<std::wstring>());
    EXPECT_EQ(ListTree(target), InstalledTree());
    ExpectLinksTo(target);
    RemoveLinks();
  }
}

TEST_F(PlantedLibraryTest, NothingPlantedRunsInTheWindowAndItsInstall) {
  int run = 0;
  for (const Placement& placement : Placements()) {
    SCOPED_TRACE(placement.description);
    std::wstring target = root_ + L"\\target" + std::to_wstring(++run);
    SetupProcess setup(L"", placement.currentDirectory, WindowsVersion::kWin10, L"",
                       SetupProcess::User::kTests, placement.program);
    HWND window = setup.WaitForWindow(L"MyWindowClass");
    ASSERT_NE(window, nullptr) << "no setup window";
    ASSERT_NE(ControlOfClass(window, L"msctls_progress32"), nullptr) << "no progress bar";
    Click(Button(window, kIdShortcuts));
    Click(Button(window, kIdNoRegistry));
    SetText(ControlOfClass(window, L"Edit"), target);
    PostClick(Button(window, kIdOk));
    MessageBoxSeen box = setup.WaitForMessageBox(30000);
    ASSERT_NE(box.box, nullptr) << "no message after OK";
    EXPECT_EQ(Narrow(box.text), "Quorvella setup has successfully completed.");
    EXPECT_EQ(ProgressPosition(ControlOfClass(window, L"msctls_progress32")), 100);
    // Now the process holds all it loaded for the window, the install and the links.
    std::vector<std::wstring> modules = ModulesOf(setup.ProcessId());
    ExpectShellLibrariesFromWindows(modules);
    ExpectAllPlanted(modules, placement.program.empty()
                                  ? ProgramFolder() + L"\\QuorvellaSetup.exe"
                                  : placement.program);
    SetupProcess::Answer(box.box, IDOK);
    ASSERT_TRUE(setup.WaitForExit());
    EXPECT_EQ(setup.ExitCode(), 0u);
    EXPECT_EQ(Traces(placement.plantedIn), std::vector<std::wstring>());
    EXPECT_EQ(ListTree(target), InstalledTree());
    ExpectLinksTo(target);
    RemoveLinks();
  }
}

// Where Windows lacks the system-folder search flag, setup loads the shell's libraries by their
// full system-folder path: what they import does not come from beside the program either. A
// plain load by name, in the same place, runs the planted library (Wine's shell32 imports
// shcore.dll, which it takes from beside the program): the trace shows it.
TEST(LibrarySearchTest, WithoutTheSearchFlagFullSystemPathsLoadNothingPlanted) {
  const std::wstring folder = FreshTestFolder();
  const std::wstring probe = folder + L"\\LibrarySearchProbe.exe";
  CopyFileOrFail(ProgramFolder() + L"\\loader\\LibrarySearchProbe.exe", probe);
  Plant(folder);

  const struct {
    const wchar_t* mode;
    bool plantedRuns;
  } cases[] = {{L"full-path", false}, {L"plain", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.mode));
    const std::wstring modules = folder + L"\\" + c.mode + L".modules";
    std::wstring commandLine = L"\"" + probe + L"\" " + c.mode + L" \"" + modules + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(probe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process))
        << GetLastError();
    DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    DWORD exitCode = 0xdeadbeef;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the probe did not end";
    EXPECT_EQ(exitCode, 0u) << "shell32, ole32 and comctl32 did not all load";

    std::vector<std::wstring> traces = Traces(folder);
    if (c.plantedRuns) {
      EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const std::wstring& trace) {
        return trace.compare(0, 17, L"shcore.dll.trace ") == 0;
      })) << "the planted shcore.dll did not run";
    } else {
      EXPECT_EQ(traces, std::vector<std::wstring>());
      ExpectShellLibrariesFromWindows(ModulesListedIn(modules));
    }
    for (const wchar_t* name : kPlantedNames) {
      DeleteFileW((folder + L"\\" + name + L".trace").c_str());
    }
  }
}

// Wine's own setting for one program: `library` is not to be loaded into QuorvellaSetup.exe, for
// the object's lifetime. (Wine takes WINEDLLOVERRIDES from the Linux environment, not from the
// environment a Windows parent passes on.)
class ScopedDisabledLibrary {
 public:
  explicit ScopedDisabledLibrary(const wchar_t* library) : library_(library) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kOverridesKey, library, REG_SZ, L"",
                              sizeof(wchar_t)),
              ERROR_SUCCESS);
  }
  ~ScopedDisabledLibrary() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverridesKey, library_); }
  ScopedDisabledLibrary(const ScopedDisabledLibrary&) = delete;
  ScopedDisabledLibrary& operator=(const ScopedDisabledLibrary&) = delete;

 private:
  static constexpr wchar_t kOverridesKey[] =
      L"Software\\Wine\\AppDefaults\\QuorvellaSetup.exe\\DllOverrides";
  const wchar_t* library_;
};

// A library that cannot be loaded from the system folder ends the start with a box naming it and
// an exit code a deployment tool reads, never a crash through a missing function.
TEST(SystemLibraryFailureTest, AMissingLibraryIsNamedInABoxAndInTheExitCode) {
  const std::wstring folder = FreshTestFolder();
  Distribution distribution = MakeDistribution(folder + L"\\dist");
  const std::wstring target = folder + L"\\target";
  ScopedDisabledLibrary noShell(L"shell32");
  const ExpectedBox box = {
      kSetupCaption,
      L"Setup cannot start: the Windows library shell32.dll could not be loaded from the system "
      L"folder, or it lacks a function setup needs."};
  const struct {
    std::wstring arguments;
    DWORD exitCode;
  } cases[] = {{L"--silent --no_registry_writes " + PathArgument(target), 2}, {L"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.arguments));
    SetupOutcome outcome = RunSetup(c.arguments, distribution.folder, {box});
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_FALSE(PathExists(target));
  }
}

}  // namespace
