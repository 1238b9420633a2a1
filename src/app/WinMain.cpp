// Process entry: reads the command line, then either runs an unattended install or shows the
// setup window and runs its message loop.
//
// The program needs nothing of the C runtime's start-up code: it reads its command line with
// GetCommandLineW, no static object needs code to be initialised (each starts as constant data),
// and no static object's destructor has work left at exit (the window releases its run when it
// is destroyed). Builds whose linker allows it start at SetupStart instead of the runtime's
// entry; elsewhere the runtime calls wWinMain as usual, with the same result.
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <cwchar>

#include "app/CommandLine.h"
#include "app/DefaultInstallFolder.h"
#include "app/DistributionFolder.h"
#include "app/ExistingInstall.h"
#include "app/ExitCode.h"
#include "app/InstallMessages.h"
#include "app/MessageBoxes.h"
#include "app/SetupLog.h"
#include "app/SetupState.h"
#include "app/SetupText.h"
#include "app/SetupWindow.h"
#include "app/WindowStation.h"
#include "common/Handles.h"
#include "common/SystemLibraries.h"
#include "common/WideText.h"
#include "install/InstallRun.h"

namespace {

constexpr SIZE_T kDefaultFolderBytes = MAX_PATH * sizeof(wchar_t);

// The unattended run ended because another setup is at work on its folder: its exit code 3
// says so in the log, rather than a file in use.
bool g_anotherSetupAtWork = false;

const wchar_t kNoMemoryText[] = L"Failed to allocate memory.";
const wchar_t kSilentOption[] = L"--silent";
const wchar_t kNoMessageBoxesOption[] = L"--no_message_boxes";
const wchar_t kNoFolderText[] =
    L"Failed to specify a valid path for unattended mode. Please provide a valid path and try "
    L"again.";

// A start that fails before anything was installed. An unattended run must not report it as
// the window's 0, which every deployment tool takes for success.
int ShowStartupError(const wchar_t* text, bool unattended) {
  ShowSetupMessage(nullptr, text, kSetupCaption, MB_OK | MB_ICONERROR);
  return unattended ? kExitUnattendedFailed : kExitWindowClosed;
}

// A library of Windows that setup calls could not be loaded from the system folder. The command
// line cannot even be split without it: its raw text tells whether "--silent" was asked.
int ShowLibraryError(const wchar_t* library) {
  WideText text("Setup cannot start: the Windows library ");
  text.Append(library);
  text.Append(" could not be loaded from the system folder, or it lacks a function setup needs.");
  return ShowStartupError(text.Get(), std::wcsstr(GetCommandLineW(), L"--silent") != nullptr);
}

int RunSetupWindow(HINSTANCE instance) {
  // Made only for the window: the brush and the cursor bring up the display driver, which an
  // unattended run does without.
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = SetupWindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kSetupWindowClass;

  // Windows XP registers the progress bar class of common controls 6 only on request: the
  // manifest's dependency alone is not enough. Should it fail, the window still opens, without
  // its bar.
  INITCOMMONCONTROLSEX commonControls = {sizeof commonControls, ICC_PROGRESS_CLASS};
  loaded::InitCommonControlsEx(&commonControls);
  if (RegisterClassW(&windowClass) == 0) return kExitWindowClosed;
  HWND window = CreateWindowExW(0, kSetupWindowClass, kSetupCaption,
                                WS_POPUPWINDOW | WS_CAPTION | WS_VISIBLE, 100, 100, 400, 480,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return kExitWindowClosed;

  MSG message;
  BOOL result;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (result == -1) {
      // The window goes first: destroying it waits for a run it started (WM_DESTROY).
      DestroyWindow(window);
      return kExitWindowClosed;
    }
    if (IsSetupWindowMessage(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// The unattended run into `folder` (null: none could be found), with its steps in the log.
int RunUnattended(const CommandLineOptions& options, const wchar_t* folder) {
  if (folder == nullptr) {
    ShowSetupMessage(nullptr, kNoFolderText, kSetupCaption, MB_OK | MB_ICONERROR);
    return kExitUnusableFolderOrCommandLine;
  }
  WideText target(g_perUser != 0 ? "Installing for the current user into "
                                  : "Installing for all users into ");
  target.Append(folder);
  LogLine(target.Get());

  InstallRequest request;
  request.targetFolder = folder;
  request.perUser = g_perUser != 0;
  request.installEmojiFont = options.installEmojiFont != 0;
  request.createShortcuts = options.createShortcuts != 0;
  request.noRegistryWrites = options.noRegistryWrites != 0;
  request.stillwrenMode = options.stillwrenMode != 0;
  request.classicTheme = options.classicTheme != 0;
  request.logFile = SetupLogPath();
  InstallObserver observer;
  observer.stepEnded = LogStepEnded;
  observer.note = LogNote;
  observer.recovered = LogRecovered;
  observer.endLog = EndSetupLog;
  observer.writeFailed = LogWriteFailed;
  InstallResult result = RunInstall(request, observer);
  ShowFailureMessage(nullptr, result, folder);
  g_anotherSetupAtWork = result.status == InstallStatus::kInUse && result.anotherSetup;
  return UnattendedExitCode(result);
}

// "--no_message_boxes" is for unattended runs, which deployment tools start where a box may wait
// for a click nobody gives: there the run shows none. The window is a conversation with the user
// at the screen, whose answers are its boxes (the question on Cancel, the result of the install):
// it keeps them. Decided before the first box of the run.
void DecideMessageBoxes(bool unattended, bool noMessageBoxes) {
  if (unattended && noMessageBoxes) SetMessageBoxesShown(false);
}

int RunFromCommandLine(HINSTANCE instance, LibrarySearch librarySearch, bool interactive) {
  // The argument array stays alive until the process ends: the folder and the log's name point
  // into it.
  int count = 0;
  wchar_t** arguments = loaded::CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) {
    // Without the arguments the mode is unknown; the raw text tells which options were asked.
    bool unattended = std::wcsstr(GetCommandLineW(), kSilentOption) != nullptr;
    DecideMessageBoxes(unattended, std::wcsstr(GetCommandLineW(), kNoMessageBoxesOption) != nullptr);
    return ShowStartupError(kNoMemoryText, unattended);
  }
  CommandLineOptions options = ScanArguments(count, arguments);
  bool unattended = options.unattended != 0;
  DecideMessageBoxes(unattended, options.noMessageBoxes != 0);
  // Only the window needs the common controls; without them it cannot start.
  const wchar_t* failedLibrary = nullptr;
  if (!unattended && !LoadCommonControls(librarySearch, &failedLibrary)) {
    return ShowLibraryError(failedLibrary);
  }
  // The log's path is read against the current directory as the caller set it; the log never
  // goes inside the payload folder, wherever setup takes it from.
  wchar_t distribution[MAX_PATH] = {};
  wchar_t payload[MAX_PATH] = {};
  bool besideProgram = false;
  bool distributionKnown = FindDistributionFolder(distribution, payload, &besideProgram);
  if (options.logFile != nullptr) {
    OpenSetupLog(options.logFile, distributionKnown ? payload : nullptr);
  }
  LogStart(interactive);
  if (options.noMessageBoxes) {
    LogLine(unattended ? "--no_message_boxes: no message box is shown; each one's text is in "
                         "the log."
                       : "--no_message_boxes is ignored without --silent: the setup window shows "
                         "its message boxes.");
  }
  if (distributionKnown && besideProgram && SetCurrentDirectoryW(distribution)) {
    LogLine("No Quorvella folder in the current directory: the distribution beside the setup "
            "program is used.");
  }
  if (options.systemLevel) g_perUser = 0;

  // "--system-level" before any "--path=": the default install folder, in a heap block.
  HeapBlock defaultFolder(options.folderIsDefault
                              ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kDefaultFolderBytes)
                              : nullptr);
  const wchar_t* folder = options.folder;
  if (options.folderIsDefault) {
    if (defaultFolder.Get() == nullptr) return ShowStartupError(kNoMemoryText, unattended);
    wchar_t* text = static_cast<wchar_t*>(defaultFolder.Get());
    if (BuildDefaultInstallFolder(text, MAX_PATH)) folder = text;
  }

  if (!unattended) {
    // Nobody could see the window, close it or answer its boxes: the run would never end.
    if (!interactive) {
      LogLine("The setup window is not opened: no window can be seen here. Use --silent.");
      return kExitUnusableFolderOrCommandLine;
    }
    return RunSetupWindow(instance);
  }

  if (options.emptyPath && !options.HasFolder()) {
    LogLine("The option --path= names no folder: it is ignored.");
  }
  // Neither a folder nor a scope: an upgrade of the install that the registration names, for
  // the scope it was installed for.
  WideText existing;
  bool existingPerUser = true;
  if (folder == nullptr && !options.systemLevel &&
      FindExistingInstallFolder(&existing, &existingPerUser) && existing.Length() > 0) {
    folder = existing.Get();
    g_perUser = existingPerUser ? 1 : 0;
    LogLine(existingPerUser
                ? "No folder on the command line: the earlier install's folder is used, for the "
                  "current user."
                : "No folder on the command line: the earlier install's folder is used, for all "
                  "users.");
  }
  return RunUnattended(options, folder);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // First of all: every library loaded from here on comes from the system folder.
  LibrarySearch librarySearch = RestrictLibrarySearch();

  // Decided once, before anything could show a box.
  bool interactive = AnybodyCanSee();
  SetMessageBoxesShown(interactive);

  const wchar_t* failedLibrary = nullptr;
  int code = LoadShellLibraries(librarySearch, &failedLibrary)
                 ? RunFromCommandLine(instance, librarySearch, interactive)
                 : ShowLibraryError(failedLibrary);
  LogExitCode(code, g_anotherSetupAtWork);
  CloseSetupLog();
  return code;
}

// The entry for builds without the C runtime's start-up code: wWinMain's result is the process
// exit code, as the runtime's exit would make it. wWinMain reads neither its command line nor
// its show command.
extern "C" void WINAPI SetupStart() {
  ExitProcess(static_cast<UINT>(wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr,
                                         SW_SHOWDEFAULT)));
}
