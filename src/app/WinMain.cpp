// Process entry: reads the command line, then either runs an unattended install or shows the
// setup window and runs its message loop.
#include <windows.h>
#include <shellapi.h>

#include "app/CommandLine.h"
#include "app/DefaultInstallFolder.h"
#include "app/ExitCode.h"
#include "app/InstallMessages.h"
#include "app/MessageBoxes.h"
#include "app/SetupState.h"
#include "app/SetupText.h"
#include "app/SetupWindow.h"
#include "common/Handles.h"
#include "install/InstallRun.h"

namespace {

constexpr SIZE_T kDefaultFolderBytes = MAX_PATH * sizeof(wchar_t);

int ShowStartupError(const wchar_t* text) {
  ShowSetupMessage(nullptr, text, kSetupCaption, MB_OK | MB_ICONERROR);
  return kExitInteractiveOrStartupFailure;
}

int RunSetupWindow(HINSTANCE instance, WNDCLASSW* windowClass) {
  if (RegisterClassW(windowClass) == 0) return kExitInteractiveOrStartupFailure;
  HWND window = CreateWindowExW(0, kSetupWindowClass, kSetupCaption,
                                WS_POPUPWINDOW | WS_CAPTION | WS_VISIBLE, 100, 100, 400, 480,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return kExitInteractiveOrStartupFailure;

  MSG message;
  BOOL result;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (result == -1) return kExitInteractiveOrStartupFailure;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = SetupWindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kSetupWindowClass;

  // The argument array stays alive until the process ends: the folder points into it.
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return ShowStartupError(L"Failed to allocate memory.");

  CommandLineOptions options = ScanArguments(count, arguments);
  if (options.systemLevel) g_perUser = 0;

  // "--system-level" before any "--path=": the default install folder, in a heap block.
  HeapBlock defaultFolder(options.folderIsDefault
                              ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kDefaultFolderBytes)
                              : nullptr);
  const wchar_t* folder = options.folder;
  if (options.folderIsDefault) {
    if (defaultFolder.Get() == nullptr) return ShowStartupError(L"Failed to allocate memory.");
    wchar_t* text = static_cast<wchar_t*>(defaultFolder.Get());
    if (BuildDefaultInstallFolder(text, MAX_PATH)) folder = text;
  }

  if (!options.unattended) return RunSetupWindow(instance, &windowClass);

  if (folder == nullptr) {
    return ShowStartupError(
        L"Failed to specify a valid path for unattended mode. Please provide a valid path and "
        L"try again.");
  }
  InstallRequest request;
  request.targetFolder = folder;
  request.perUser = g_perUser != 0;
  request.installEmojiFont = options.installEmojiFont != 0;
  request.createShortcuts = options.createShortcuts != 0;
  request.noRegistryWrites = options.noRegistryWrites != 0;
  request.stillwrenMode = options.stillwrenMode != 0;
  request.classicTheme = options.classicTheme != 0;
  InstallResult result = RunInstall(request, InstallObserver());
  if (result.Succeeded()) return kExitUnattendedSucceeded;
  ShowFailureMessage(nullptr, result, folder);
  return kExitUnattendedFailed;
}
