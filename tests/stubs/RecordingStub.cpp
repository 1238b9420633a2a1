// Stand-in for a program of the browser's payload (chrome.exe, uninstall.exe). It writes the
// command line it was started with to "<its own path>.cmdline.txt" (UTF-16) and exits, so tests
// can start what setup registered and see what arrived.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 3;
  lstrcatW(path, L".cmdline.txt");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  const wchar_t* commandLine = GetCommandLineW();
  DWORD written = 0;
  BOOL ok = WriteFile(file, commandLine, static_cast<DWORD>(lstrlenW(commandLine) * sizeof(wchar_t)),
                      &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 1;
}
